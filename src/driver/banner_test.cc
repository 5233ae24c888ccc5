/*
 * Runs the banner on a test machine and compares what it leaves behind: whole 80-cell rows,
 * colours, the cursor and standard output.
 */
#include "driver/banner.h"

#include <gtest/gtest.h>

#include "driver/driver_test_support.h"

namespace nameseek {
namespace {

using testing_support::ProgramTest;

// A screen row of 80 cells holding `pieces` at their 1-based columns.
std::string RowWith(std::initializer_list<std::pair<int, std::string>> pieces) {
  std::string row(80, ' ');
  // A text must end by column 80, or the row grows past 80 cells and matches nothing: four
  // characters at column 75 fill 75 to 78.
  for (const auto& [col, text] : pieces)
    row.replace(static_cast<size_t>(col - 1), text.size(), text);
  return row;
}

class BannerTest : public ProgramTest {};

TEST_F(BannerTest, WritesBothRowsOnAClearedScreenInGreyOnBlack) {
  // Other colours and a stray text come first, so the checks cannot pass on an untouched screen.
  screen.SetColours(14, 1);
  screen.Position(10, 1);
  screen.Write("left over");

  ShowBanner(program);

  EXPECT_EQ(machine.RowText(1), RowWith({{1, "nameseek"}, {33, "Dana R. Holcom"}, {75, "1.3d"}}));
  EXPECT_EQ(machine.RowText(2), RowWith({{26, "see man nameseek"}}));
  for (int row = 3; row <= 25; ++row) EXPECT_EQ(machine.RowTextTrimmed(row), "") << row;
  EXPECT_EQ(machine.CellAt(1, 1).attr, 0x07);
  EXPECT_EQ(machine.CellAt(25, 80).attr, 0x07);
  EXPECT_EQ(screen.cursor(), (CursorPos{3, 1}));
}

TEST_F(BannerTest, OpensTheOutputStreamWithoutWritingToIt) {
  EXPECT_FALSE(console.out.is_open());
  ShowBanner(program);
  EXPECT_TRUE(console.out.is_open());
  EXPECT_EQ(machine.standard_output(), "");
}

}  // namespace
}  // namespace nameseek
