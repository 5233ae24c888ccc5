/*
 * Drives ScreenLines through writes, cursor moves, scrolls and clears, and compares the text from
 * TakeLines after chosen steps. Since TakeLines empties the buffer, each expectation covers just
 * what came out since the one before it. Finish forces out rows that no cursor move has released.
 */
#include "host_common/screen_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code_page/code_page.h"

namespace nameseek {
namespace {

std::vector<Cell> CellsOf(std::u32string_view text, uint8_t attr = 7) {
  std::vector<Cell> cells;
  for (char32_t ch : text) cells.push_back(Cell{ch, attr});
  return cells;
}

class ScreenLinesTest : public ::testing::Test {
 protected:
  void Put(int row, int col, std::u32string_view text) { lines_.PutCells(row, col, CellsOf(text)); }
  ScreenLines lines_{ScreenSize{4, 10}};
};

TEST_F(ScreenLinesTest, RowGoesOutWhenTheCursorLeavesIt) {
  lines_.Clear();
  lines_.SetCursor({2, 1});
  Put(2, 1, U"usage  ");
  // The cursor stays on row 2, so the row is held back even though it is written.
  lines_.SetCursor({2, 8});
  EXPECT_EQ(lines_.TakeLines(), "");
  lines_.SetCursor({3, 1});
  EXPECT_EQ(lines_.TakeLines(), "usage\n");
  // A row never written gives no line.
  lines_.SetCursor({4, 1});
  EXPECT_EQ(lines_.TakeLines(), "");
}

TEST_F(ScreenLinesTest, TextWrappedOverRowsGoesOutRowByRow) {
  Put(1, 1, U"0123456789");
  Put(2, 1, U"ab");
  lines_.SetCursor({2, 3});
  EXPECT_EQ(lines_.TakeLines(), "0123456789\n");
  lines_.Finish();
  EXPECT_EQ(lines_.TakeLines(), "ab\n");
}

TEST_F(ScreenLinesTest, ScrollAndClearGiveOutWhatTheyWouldLose) {
  Put(4, 1, U"bottom");
  lines_.ScrollUp();
  EXPECT_EQ(lines_.TakeLines(), "bottom\n");
  Put(4, 1, U"next");
  lines_.Clear();
  EXPECT_EQ(lines_.TakeLines(), "next\n");
  lines_.Finish();
  EXPECT_EQ(lines_.TakeLines(), "");
}

TEST_F(ScreenLinesTest, RowWrittenAgainGoesOutAgain) {
  Put(1, 1, U"Ask? ");
  lines_.SetCursor({2, 1});
  // The cells of "Ask? " are still kept, so the N at column 6 makes the whole row go out again,
  // not the N alone.
  Put(1, 6, U"N");
  lines_.SetCursor({2, 1});
  EXPECT_EQ(lines_.TakeLines(), "Ask?\nAsk? N\n");
}

TEST_F(ScreenLinesTest, EmptyRowsBetweenWrittenRowsAreKept) {
  lines_.Clear();
  lines_.SetCursor({2, 1});
  Put(2, 1, U"usage");
  lines_.SetCursor({3, 1});
  lines_.SetCursor({4, 1});
  Put(4, 1, U"text");
  lines_.SetCursor({4, 5});
  // Row 1, above the first written row, gives nothing.
  EXPECT_EQ(lines_.TakeLines(), "usage\n");
  // Row 4 follows row 2, so 4 - 2 - 1 = 1 empty line precedes it.
  lines_.Finish();
  EXPECT_EQ(lines_.TakeLines(), "\ntext\n");
}

TEST(ScreenLines, RowsThatStandardOutputTookAreNotEmptyRows) {
  ScreenLines lines(ScreenSize{25, 80});
  lines.PutCells(7, 1, CellsOf(U"Searching for WIN"));
  lines.SetCursor({8, 1});
  // The last row taken moves from 7 to 12, which leaves only row 13 as a gap before row 14.
  for (int i = 0; i < 5; ++i) lines.StreamLineEnded();  // rows 8 to 12
  // The question goes one row below the stream's last, after an empty row.
  lines.SetCursor({13, 1});
  lines.SetCursor({14, 1});
  lines.PutCells(14, 1, CellsOf(U"Searching CD-ROM drive D:"));
  lines.SetCursor({15, 1});
  EXPECT_EQ(lines.TakeLines(), "Searching for WIN\n\nSearching CD-ROM drive D:\n");
}

TEST_F(ScreenLinesTest, CursorRowIsShownBeforeAKeyIsWaitedFor) {
  Put(2, 1, U"Ask? ");
  lines_.SetCursor({2, 6});
  lines_.ShowCursorRow();
  EXPECT_EQ(lines_.TakeLines(), "Ask?");
  lines_.ShowCursorRow();
  EXPECT_EQ(lines_.TakeLines(), "");
  // The answer completes the line that is already out.
  Put(2, 6, U"N");
  // The row went out as "Ask?" with its blank trimmed; the full text is now "Ask? N", so the
  // remainder starts with that blank.
  lines_.SetCursor({3, 1});
  EXPECT_EQ(lines_.TakeLines(), " N\n");
  // A row written over before its end goes out whole on a line of its own.
  Put(3, 1, U"Go? ");
  lines_.ShowCursorRow();
  // Only the first two cells change, so the row reads "No?", which does not start with the "Go?"
  // already out.
  Put(3, 1, U"No");
  lines_.Finish();
  EXPECT_EQ(lines_.TakeLines(), "Go?\nNo?\n");
}

TEST_F(ScreenLinesTest, ControlsShowGlyphsAndWideCharactersOnce) {
  // The wide character fills two cells, and its tail cell adds no text; 0x9B becomes the control
  // mark, whose UTF-8 bytes are EF BF BD.
  lines_.PutCells(1, 1,
                  std::vector<Cell>{{0x07, 7},
                                    {0x1B, 7},
                                    {U'語', 7},
                                    {kWideTail, 7},
                                    {U'x', 7},
                                    {kRawByte + 0x80, 7},
                                    {0x9B, 7}});
  lines_.Finish();
  EXPECT_EQ(lines_.TakeLines(), "•←語xÇ\xEF\xBF\xBD\n");
}

}  // namespace
}  // namespace nameseek
