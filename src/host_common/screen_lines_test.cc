#include "host_common/screen_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/code_page.h"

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
  Put(1, 6, U"N");
  lines_.SetCursor({2, 1});
  EXPECT_EQ(lines_.TakeLines(), "Ask?\nAsk? N\n");
}

TEST_F(ScreenLinesTest, ControlsShowGlyphsAndWideCharactersOnce) {
  lines_.PutCells(1, 1, std::vector<Cell>{{0x07, 7}, {0x1B, 7}, {U'語', 7}, {kWideTail, 7}, {U'x', 7},
                                          {kRawByte + 0x80, 7}, {0x9B, 7}});
  lines_.Finish();
  EXPECT_EQ(lines_.TakeLines(), "•←語xÇ\xEF\xBF\xBD\n");
}

}  // namespace
}  // namespace nameseek
