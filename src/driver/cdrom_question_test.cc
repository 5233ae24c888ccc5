#include "driver/cdrom_question.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "code_page/code_page.h"
#include "driver/driver_test_support.h"
#include "test_machine/case_name_test_util.h"

namespace nameseek {
namespace {

using testing_support::ProgramTest;

constexpr const char* kFirstLine = "Searching CD-ROM drive D: will take several minutes.";
constexpr const char* kPrompt = "        Attempt search anyway? (Y/N) ";

struct PlaceCase {
  CursorPos cursor;
  int64_t counter;
  // Where the question's first line stands once the question is done, and
  // the scrolls it took to get there.
  int first_line_row;
  int scrolls;
};

class CdromQuestionPlaceTest : public ProgramTest,
                               public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(CdromQuestionPlaceTest, StartsBelowTheLastStreamRow) {
  const PlaceCase& c = GetParam();
  screen.Position(c.cursor.row, c.cursor.col);
  state.output_row_counter = c.counter;
  machine.PushKey("n");
  EXPECT_FALSE(AskCdromQuestion(program, "D:"));
  EXPECT_EQ(machine.RowTextTrimmed(c.first_line_row), kFirstLine);
  EXPECT_EQ(machine.RowTextTrimmed(c.first_line_row + 1), std::string(kPrompt) + "N");
  EXPECT_EQ(std::count(machine.events().begin(), machine.events().end(), "scroll"), c.scrolls);
  EXPECT_EQ(state.output_row_counter, c.counter);
}

INSTANTIATE_TEST_SUITE_P(
    Places, CdromQuestionPlaceTest,
    ::testing::Values(
        // The stream has gone below the cursor: the question follows it.
        PlaceCase{{5, 1}, 10, 12, 0}, PlaceCase{{5, 30}, 10, 12, 0}, PlaceCase{{5, 1}, 21, 23, 0},
        // Row 24 is the last the question may start below: written on row 25
        // and scrolled up with the lines after it.
        PlaceCase{{5, 1}, 23, 23, 2}, PlaceCase{{5, 1}, 24, 23, 2}, PlaceCase{{3, 40}, 300, 23, 2},
        // The cursor is not above the counter: it stays where it is.
        PlaceCase{{8, 1}, 8, 9, 0}, PlaceCase{{8, 1}, 5, 9, 0}, PlaceCase{{20, 1}, -3, 21, 0}),
    [](const ::testing::TestParamInfo<PlaceCase>& case_info) {
      using testing_support::NumberName;
      const PlaceCase& c = case_info.param;
      return "CursorRow" + NumberName(c.cursor.row) + "Column" + NumberName(c.cursor.col) +
             "Counter" + NumberName(c.counter);
    });

class CdromQuestionTest : public ProgramTest {};

TEST_F(CdromQuestionTest, BeepsThenAsksInYellowAndReturnsToGrey) {
  screen.Position(5, 1);
  state.output_row_counter = 5;
  machine.PushKey("y");
  EXPECT_TRUE(AskCdromQuestion(program, "D:"));
  EXPECT_EQ(machine.beeps(), 1);
  EXPECT_EQ(machine.events().front(), "tone");
  for (int col = 1; col <= 52; ++col) ASSERT_EQ(machine.CellAt(6, col).attr, 0x0E) << col;
  EXPECT_EQ(machine.CellAt(7, 38).ch, U'Y');
  EXPECT_EQ(machine.CellAt(7, 38).attr, 0x0E);
  EXPECT_EQ(screen.attribute(), 0x07);
  EXPECT_EQ(screen.cursor(), (CursorPos{8, 1}));
  EXPECT_EQ(machine.standard_output(), "");
}

TEST_F(CdromQuestionTest, IdlesUntilAKeyComes) {
  machine.OnIdle([this] {
    if (machine.idle_calls() == 3) machine.PushKey("n");
  });
  EXPECT_FALSE(AskCdromQuestion(program, "D:"));
  EXPECT_EQ(machine.idle_calls(), 3);
  EXPECT_EQ(machine.RowTextTrimmed(machine.display_cursor().row - 1), std::string(kPrompt) + "N");
}

TEST_F(CdromQuestionTest, AKeyWaitingAlreadyIsTakenWithoutIdling) {
  machine.PushKey("Y");
  EXPECT_TRUE(AskCdromQuestion(program, "D:"));
  EXPECT_EQ(machine.idle_calls(), 0);
}

// On DOS a key is one code page 437 byte: a small ä (84h) is upper-cased
// to its capital (8Eh) and shown with that glyph; it is not Y.
TEST_F(CdromQuestionTest, ACodePageKeyIsUpperCasedByItsByte) {
  machine.SetEncoding(TextEncoding::kCodePage437);
  UseEncoding(TextEncoding::kCodePage437);
  machine.PushKey("\x84");
  const bool searched = AskCdromQuestion(program, "D:");
  UseEncoding(TextEncoding::kUtf8);
  EXPECT_FALSE(searched);
  const int row = machine.display_cursor().row - 1;
  EXPECT_EQ(machine.CellAt(row, 38).ch, kRawByte + 0x8E);
  EXPECT_EQ(GlyphOf(machine.CellAt(row, 38).ch), U'Ä');
}

}  // namespace
}  // namespace nameseek
