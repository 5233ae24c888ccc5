/*
 * Checks the command line in stages: the splitting of a tail on its own, the choice of request,
 * then the whole reading against a test machine, and last the usage screen by itself. The reading
 * tests set a command tail, run the reader and look at the program's state, the screen and
 * standard output. Where the program is to end, the test expects a ProgramEnd exception, and what
 * was shown or written before it can still be examined afterwards.
 */
#include "driver/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "driver/driver_test_support.h"
#include "driver/usage_screen.h"
#include "test_machine/case_name_test_util.h"

namespace nameseek {
namespace {

using testing_support::ProgramTest;

// One tail and what parsing it must give. With `usage` true the fields after it are not compared,
// so those cases leave them empty or 0.
struct ParseCase {
  const char* tail;
  bool usage;
  const char* search_text;
  const char* drive_letter;
  int colon_position;  // 0: no drive named
};

class ParseCommandTailTest : public ::testing::TestWithParam<ParseCase> {};

// For " win   d:\temp" the trimmed text has its first blank at 4, D at 7 and the colon at 8.
// Without a colon, " win   d" gives the same 8, the place just after the letter. Positions count
// bytes, not characters: in the accented case X and seven two-byte letters take 15 bytes, the
// blank is 16, the drive letter 17 and 18, and the colon 19.
TEST_P(ParseCommandTailTest, SplitsIntoSearchTextAndDrive) {
  const ParseCase& c = GetParam();
  const std::optional<CommandLine> line = ParseCommandTail(c.tail);
  if (c.usage) {
    EXPECT_FALSE(line.has_value());
    return;
  }
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(line->search_text, c.search_text);
  EXPECT_EQ(line->drive_letter_text, c.drive_letter);
  // The first colon of the whole text counts, even one inside the search text: " a:b c:" gives 2,
  // not 6.
  EXPECT_EQ(line->colon_position, c.colon_position);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Examples, ParseCommandTailTest,
    ::testing::Values(
        ParseCase{"", true, "", "", 0},
        ParseCase{"    ", true, "", "", 0},
        ParseCase{" win", false, "WIN", "", 0},
        ParseCase{" win c:", false, "WIN", "C", 6},
        ParseCase{" win   d:\\temp", false, "WIN", "D", 8},
        ParseCase{" win c: d:", false, "WIN", "C", 6},
        ParseCase{" a:b c:", false, "A:B", "C", 2},
        ParseCase{" win:", true, "", "", 0},
        ParseCase{" c:", true, "", "", 0},
        ParseCase{" a:b", true, "", "", 0},
        // Lower case, and blanks around the whole command text.
        ParseCase{"   win d:   ", false, "WIN", "D", 6},
        // The seven accented letters, in the text as in the drive letter.
        ParseCase{" x\u00FC\u00E9\u00E4\u00E5\u00E7\u00F6\u00F1 \u00E4:", false,
                  "X\u00DC\u00C9\u00C4\u00C5\u00C7\u00D6\u00D1", "\u00C4", 19},
        // Other letters are not upper-cased.
        ParseCase{" \u00E0\u00FF", false, "\u00E0\u00FF", "", 0},
        // A tab is ordinary text: one word with a colon, or a word of its own.
        ParseCase{" win\tc:", true, "", "", 0},
        ParseCase{" win\tc", false, "WIN\tC", "", 0},
        ParseCase{" \t win", false, "\t", "W", 4},
        // A second word without a colon names its drive as win c: does.
        ParseCase{" win c", false, "WIN", "C", 6},
        ParseCase{" win   d", false, "WIN", "D", 8},
        ParseCase{" win 5", false, "WIN", "5", 6},
        // A stray byte that is not UTF-8 is one character, left as it is.
        ParseCase{" win \xFF:", false, "WIN", "\xFF", 6}),
    [](const ::testing::TestParamInfo<ParseCase>& case_info) {
      // The test's name is made from the tail, so no two cases may share one: googletest refuses
      // duplicate names in a suite.
      return testing_support::CaseName(case_info.param.tail);
    });
// clang-format on

class ReadCommandLineTest : public ProgramTest {};

TEST_F(ReadCommandLineTest, StoresTheCommandLineInTheState) {
  machine.SetCommandTail(" win d:\\temp");
  ReadCommandLine(program);
  // Only the first character of the second word is kept, so the path after the colon leaves no
  // trace in the state.
  EXPECT_EQ(state.search_text, "WIN");
  EXPECT_EQ(state.drive_letter_text, "D");
  EXPECT_EQ(state.colon_position, 6);
}

TEST_F(ReadCommandLineTest, UnusableCommandLineShowsTheUsageScreen) {
  for (const char* tail : {"", "   ", " win:", " win\tc:"}) {
    // A fresh machine for each tail: the usage screen left by the one before would otherwise
    // satisfy the row check.
    TestMachine m;
    Program p(m);
    m.SetCommandTail(tail);
    // The usage screen must not return here, since the reader goes on to dereference the parsed
    // line, which is empty for these tails.
    EXPECT_THROW(ReadCommandLine(p), ProgramEnd) << tail;
    EXPECT_EQ(m.RowTextTrimmed(2), "usage: nameseek text x:") << tail;
    EXPECT_EQ(m.standard_output(), "");
  }
}

// The whole trimmed tail is compared with each option, so " --version --help" equals neither and
// is a search.
TEST(RequestOfTest, OnlyTheOneWordAsTypedAsksAboutTheProgram) {
  const struct {
    const char* tail;
    Request request;
  } cases[] = {
      {" --help", Request::kHelp},
      {"   --help  ", Request::kHelp},
      {" --version", Request::kVersionLine},
      {" --help c:", Request::kSearch},
      {" --version --help", Request::kSearch},
      {" --HELP", Request::kSearch},
      {" --helper", Request::kSearch},
      {" -h", Request::kSearch},
      {"", Request::kSearch},
  };
  for (const auto& c : cases) EXPECT_EQ(RequestOf(c.tail), c.request) << c.tail;
}

TEST_F(ReadCommandLineTest, HelpShowsTheUsageScreen) {
  machine.SetCommandTail(" --help");
  EXPECT_THROW(ReadCommandLine(program), ProgramEnd);
  EXPECT_EQ(machine.RowTextTrimmed(2), "usage: nameseek text x:");
  // The last of the usage lines stands on row 11, which shows that the text was written to its
  // end.
  EXPECT_EQ(machine.RowTextTrimmed(11), kUsageLines.back());
  // The help case runs on into the version case if the usage screen ever returns; empty output
  // shows that it did not.
  EXPECT_EQ(machine.standard_output(), "");
}

TEST_F(ReadCommandLineTest, VersionWritesOneLineAndLeavesTheScreenAlone) {
  machine.SetCommandTail(" --version");
  EXPECT_THROW(ReadCommandLine(program), ProgramEnd);
  EXPECT_EQ(machine.standard_output(), "nameseek 1.3d\n");
  // Any event other than output, such as one from clearing the screen, would fail here.
  for (const std::string& event : machine.events()) EXPECT_EQ(event, "stdout");
  EXPECT_EQ(machine.RowTextTrimmed(2), "");
}

TEST_F(ReadCommandLineTest, ASecondWordMakesTheOptionASearchText) {
  machine.SetCommandTail(" --help c:");
  ReadCommandLine(program);
  // Options are matched as typed, but a search text is upper-cased, hence the capitals.
  EXPECT_EQ(state.search_text, "--HELP");
  EXPECT_EQ(state.drive_letter_text, "C");
  EXPECT_EQ(machine.standard_output(), "");
}

// The walk's hint is the search text as the program read it, and nothing
// where the program reads no search.
TEST(ReadCommandLineHintTest, TheMachineIsToldTheSearchTextAsRead) {
  const struct {
    const char* tail;
    // Empty when the program must end before it gives the machine a hint.
    std::optional<std::string> hint;
  } cases[] = {
      {" win d:\\temp", "WIN"},  {"   winter.Txt  ", "WINTER.TXT"}, {" --help c:", "--HELP"},
      {" --help", std::nullopt}, {" --version", std::nullopt},      {" win:", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    TestMachine m;
    Program p(m);
    m.SetCommandTail(c.tail);
    // Tails that ask for help, the version or the usage screen leave by the exception. It is
    // caught so that the hint is compared for them too, after the block.
    try {
      ReadCommandLine(p);
      EXPECT_EQ(m.hinted_search_text(), p.state.search_text) << c.tail;
    } catch (const ProgramEnd&) {
    }
    EXPECT_EQ(m.hinted_search_text(), c.hint) << c.tail;
  }
}

class UsageScreenTest : public ProgramTest {};

TEST_F(UsageScreenTest, FillsRowsTwoToElevenOnACleanScreen) {
  // Text on row 20, below the rows the usage screen fills, disappears only if the whole screen is
  // cleared.
  screen.Position(20, 5);
  screen.Write("left over");
  EXPECT_THROW(ShowUsageScreen(screen), ProgramEnd);

  const std::string rows[] = {
      "usage: nameseek text x:",
      "",
      "text - characters of file name to search for.  These characters",
      "       may be anywhere in the file name or extension.  For example:",
      "       WIN will find every file and directory with WIN in the name,",
      "       including LOTTOWIN.XLS, WINA20.386, WINWORD, and every file",
      "       under a matching directory name",
      "",
      "x:   - optional drive name to limit the search to just the named",
      "       drive.  The default is all local drives starting with drive C:",
  };
  EXPECT_EQ(machine.RowText(1), std::string(80, ' '));
  for (int i = 0; i < 10; ++i) {
    // Index 0 is row 2, so the ten lines end on row 11 and the cursor comes to rest on row 12.
    const int row = i + 2;
    EXPECT_EQ(machine.RowText(row), rows[i] + std::string(80 - rows[i].size(), ' ')) << row;
    for (int col = 1; col <= 80; ++col) ASSERT_EQ(machine.CellAt(row, col).attr, 0x07);
  }
  for (int row = 12; row <= 25; ++row) EXPECT_EQ(machine.RowTextTrimmed(row), "") << row;
  EXPECT_EQ(screen.cursor(), (CursorPos{12, 1}));
  EXPECT_EQ(machine.standard_output(), "");
}

TEST_F(UsageScreenTest, UsesTheColoursInForce) {
  screen.SetColours(2, 1);
  EXPECT_THROW(ShowUsageScreen(screen), ProgramEnd);
  // The attribute holds the background in its high four bits and the foreground in its low four: 2
  // on 1 is 1 * 16 + 2, or 0x12.
  EXPECT_EQ(machine.CellAt(2, 1).attr, 0x12);
  // No usage text reaches this corner, so its colour comes from the clearing.
  EXPECT_EQ(machine.CellAt(25, 80).attr, 0x12);
}

}  // namespace
}  // namespace nameseek
