#include "program/directory_table.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace nameseek {
namespace {

using Slots = std::vector<std::pair<int64_t, std::string>>;

Slots KeptSlots(const DirectoryTable& table, int64_t last) {
  Slots slots;
  for (int64_t i = 0; i <= last; ++i) {
    if (const auto text = table.Find(i)) slots.emplace_back(i, std::string(*text));
  }
  return slots;
}

// A walk down C:\A\B, back up to C:\A and down into C:\A\D: each path slot
// reads as its whole path, though the table keeps only the deepest one.
TEST(DirectoryTableTest, PathSlotsReadAsWholePathsAsTheWalkGoesDownAndUp) {
  DirectoryTable table;
  table.path() = "C:";
  table.Slot(2) = "A";
  table.EnterSubdirectory(2);
  table.Slot(3) = "B";
  table.EnterSubdirectory(3);
  table.Slot(4) = "";
  EXPECT_EQ(KeptSlots(table, 10), (Slots{{2, "C:\\A"}, {3, "C:\\A\\B"}, {4, ""}}));
  EXPECT_EQ(table.path(), "C:\\A\\B");

  table.DropFrom(3);
  table.CutPathTo(4);
  table.Slot(4) = " ";
  EXPECT_EQ(KeptSlots(table, 10), (Slots{{2, "C:\\A"}, {4, " "}}));
  table.Slot(4) = "D";
  table.EnterSubdirectory(4);
  EXPECT_EQ(KeptSlots(table, 10), (Slots{{2, "C:\\A"}, {4, "C:\\A\\D"}}));
  EXPECT_EQ(table.kept(), 2u);

  table.Clear();
  EXPECT_EQ(table.kept(), 0u);
  EXPECT_EQ(table.path(), "");
}

// The storage of slots let go serves the next ones: each starts empty all
// the same, whatever the slot it served held.
TEST(DirectoryTableTest, ANewSlotIsEmptyThoughItReusesAnOldOnesStorage) {
  DirectoryTable table;
  table.path() = "C:";
  for (int64_t round = 0; round < 20; ++round) {
    const int64_t first = 2 + 3 * round;
    EXPECT_EQ(table.Slot(first), "") << "round " << round;
    table.Slot(first) = "NAME" + std::to_string(round);
    table.EnterSubdirectory(first);
    EXPECT_EQ(table.Slot(first + 1), "") << "round " << round;
    table.Slot(first + 1) = std::string(300, 'x');  // longer than most names
    EXPECT_EQ(table.Slot(first + 2), "") << "round " << round;
    table.Slot(first + 2) = "SCANNED";
    table.DropFrom(first);
    table.CutPathTo(2);
  }
  EXPECT_EQ(table.kept(), 0u);
}

TEST(DirectoryTableTest, ADirectoryIsEnteredOnlyFromTheLastSlotHoldingItsName) {
  DirectoryTable table;
  table.path() = "C:";
  table.Slot(2) = "A";
  table.Slot(3) = "B";
  EXPECT_THROW(table.EnterSubdirectory(2), std::logic_error);
  table.EnterSubdirectory(3);
  EXPECT_THROW(table.EnterSubdirectory(3), std::logic_error) << "already a path";
  EXPECT_EQ(table.path(), "C:\\B");
}

}  // namespace
}  // namespace nameseek
