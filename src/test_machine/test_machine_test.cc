// The scripted test machine itself: the display a test reads, the record
// of events and standard output, keys, break and the clock, and the
// scripted drives and trees.
#include "test_machine/test_machine.h"

#include <gtest/gtest.h>

#include <vector>

#include "machine/program_end.h"
#include "test_machine/dos_calls.h"

namespace nameseek {
namespace {

// Makes one cell per code point and adds no tail after a wide character, so a test that needs a
// tail puts a kWideTail cell itself.
std::vector<Cell> Text(std::u32string_view text, uint8_t attr = 0x07) {
  std::vector<Cell> cells;
  for (char32_t c : text) cells.push_back(Cell{c, attr});
  return cells;
}

TEST(TestMachineDisplayTest, CellsRowsScrollAndClear) {
  // Three rows of five columns. Rows and columns count from 1, so column 5 is the last one and
  // column 6 throws below.
  TestMachine m(ScreenSize{3, 5}, CursorPos{2, 4});
  EXPECT_EQ(m.DisplaySize().rows, 3);
  EXPECT_EQ(m.StartCursor(), (CursorPos{2, 4}));
  EXPECT_EQ(m.display_cursor(), (CursorPos{2, 4}));
  EXPECT_EQ(m.RowText(1), "     ");

  m.PutCells(1, 1, Text(U"ab"));
  // The wide character and its tail fill columns 2 and 3. The row's text leaves the tail out, so
  // five cells give four characters.
  m.PutCells(2, 2, Text(U"中", 0x0E));
  m.PutCells(2, 3, std::vector<Cell>{Cell{kWideTail, 0x0E}});
  m.PutCells(3, 5, Text(U"\x01"));
  // A cell of kRawByte plus a byte comes back in the row's text as that single byte, FF here, and
  // not as UTF-8.
  m.PutCells(3, 1, std::vector<Cell>{Cell{kRawByte + 0xFF, 0x07}});
  EXPECT_EQ(m.RowText(1), "ab   ");
  EXPECT_EQ(m.RowText(2), " 中  ");
  EXPECT_EQ(m.RowTextTrimmed(2), " 中");
  EXPECT_EQ(m.RowText(3), "\xFF   \x01");
  EXPECT_EQ(m.CellAt(2, 2), (Cell{U'中', 0x0E}));
  // Three cells from column 4 would reach column 6 of 5: a run that does not fit throws and is not
  // wrapped to the next row.
  EXPECT_THROW(m.PutCells(1, 4, Text(U"xyz")), std::out_of_range);
  EXPECT_THROW(m.PutCells(4, 1, Text(U"x")), std::out_of_range);
  EXPECT_THROW(m.CellAt(1, 6), std::out_of_range);

  m.ScrollUp(0x0E);
  EXPECT_EQ(m.RowTextTrimmed(1), " 中");
  EXPECT_EQ(m.RowText(3), "     ");
  EXPECT_EQ(m.CellAt(3, 1).attr, 0x0E);
  m.ClearDisplay(0x70);
  EXPECT_EQ(m.RowText(1), "     ");
  EXPECT_EQ(m.CellAt(2, 5).attr, 0x70);

  m.SetCursor(CursorPos{3, 1});
  EXPECT_EQ(m.display_cursor(), (CursorPos{3, 1}));
  // PutCells and SetCursor leave no event, so only the scroll and the clear are in the record.
  EXPECT_EQ(m.events(), (std::vector<std::string>{"scroll", "clear"}));
}

TEST(TestMachineRecordTest, EventsInOrder) {
  TestMachine m;
  m.HideCursor();
  EXPECT_TRUE(m.cursor_hidden());
  m.StartTone();
  m.WaitTickChanges(8);
  m.DisplayOutput("hit\r\n");
  m.WaitToneEnd();
  m.RestoreCursor();
  m.DiscardKeys();
  m.EndProcess();
  EXPECT_FALSE(m.cursor_hidden());
  EXPECT_TRUE(m.process_ended());
  EXPECT_EQ(m.beeps(), 1);
  EXPECT_EQ(m.standard_output(), "hit\r\n");
  EXPECT_EQ(m.events(), (std::vector<std::string>{"hide-cursor", "tone", "wait-ticks", "stdout",
                                                  "wait-tone-end", "restore-cursor", "discard-keys",
                                                  "end-process"}));
}

TEST(TestMachineRecordTest, StandardOutputHookRunsAfterEveryWrite) {
  TestMachine m;
  std::vector<std::string> seen;
  // The hook reads the output at the moment it is called, so each copy already holds the write
  // that caused the call.
  m.OnStandardOutput([&] { seen.push_back(m.standard_output()); });
  m.DisplayOutput("a");
  Regs regs;
  // Function 02h writes the character in DL, so this checks that output through the interrupt
  // reaches the hook as DisplayOutput does.
  regs.ax = 0x0200;
  regs.dx = 'b';
  m.Intr(0x21, regs);
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "ab"}));
}

TEST(TestMachineKeysTest, QueueBreakAndClock) {
  TestMachine m;
  EXPECT_FALSE(m.KeyWaiting());
  EXPECT_EQ(m.TakeKey(), "");
  m.PushKey("y");
  // The length is given because the key starts with a zero byte, at which a string made from the
  // bare literal would end.
  m.PushKey(std::string("\0\x3B", 2));
  EXPECT_TRUE(m.KeyWaiting());
  EXPECT_EQ(m.TakeKey(), "y");
  EXPECT_EQ(m.TakeKey(), std::string("\0\x3B", 2));
  m.PushKey("n");
  m.DiscardKeys();
  EXPECT_FALSE(m.KeyWaiting());

  EXPECT_FALSE(m.BreakLatched());
  m.PressBreak();
  EXPECT_TRUE(m.BreakLatched());
  m.ClearBreak();
  EXPECT_FALSE(m.BreakLatched());

  m.SetTicks(100);
  m.AdvanceTicks(5);
  m.WaitTickChanges(8);
  // 100 + 5 + 8: waiting for tick changes moves the scripted clock itself.
  EXPECT_EQ(m.TickCount(), 113u);
  m.SetTicks(0x1800AF);  // one tick before midnight
  // The first tick takes the count from 1800AFh to 0, the second to 1.
  m.AdvanceTicks(2);
  EXPECT_EQ(m.TickCount(), 1u);
}

TEST(TestMachineScriptTest, DrivesVersionMemoryAndCommandTail) {
  TestMachine m;
  m.SetCommandTail(" win c:");
  EXPECT_EQ(m.CommandTail(), " win c:");
  const TestDrive d = MakeDrive(4, 1000, 250);
  EXPECT_EQ(d.classic.bytes_per_sector, 512u);
  EXPECT_EQ(d.classic.total_clusters, 1000u);
  EXPECT_EQ(d.classic.free_clusters, 250u);
  ASSERT_TRUE(d.extended);
  EXPECT_EQ(d.extended->sectors_per_cluster, 4u);
  EXPECT_EQ(d.device_attributes, 0x0040);

  m.SetDosVersion(1);
  Regs regs;
  regs.ax = 0x3000;
  m.Intr(0x21, regs);
  // AL holds the major version and AH the minor, so version 1.0 reads as 0001h.
  EXPECT_EQ(regs.ax, 0x0001);
  m.SetMaxMemoryParagraphs(100);
  regs.ax = 0x4A00;
  // More paragraphs than can be granted, so the call answers with the largest possible size in BX.
  regs.bx = 0xFFFF;
  m.Intr(0x21, regs);
  EXPECT_EQ(regs.bx, 100);
}

TEST(TestMachineScriptTest, TreesKeepInsertionOrderAndRefuseMissingDirectories) {
  TestMachine m;
  // Drive 3 is C:. The order Z, A, M is neither alphabetical nor directories first, so a listing
  // that sorted its entries would fail below.
  m.AddFile(3, "Z");
  m.AddDirectory(3, "A");
  m.AddFile(3, "A\\B");
  m.AddFile(3, "M");
  EXPECT_THROW(m.AddFile(3, "NONE\\X"), std::invalid_argument);
  EXPECT_THROW(m.AddFile(3, "Z\\X"), std::invalid_argument) << "Z is a file";
  const FarPtr dta = m.Allocate(0x200);
  EXPECT_EQ(ScanNames(m, dta, "C:\\*.*", 0x10), (std::vector<std::string>{"Z", "A", "M"}));
  m.RemoveEntry(3, "A");
  EXPECT_EQ(ScanNames(m, dta, "C:\\*.*", 0x10), (std::vector<std::string>{"Z", "M"}));
  EXPECT_THROW(m.RemoveEntry(3, "A"), std::invalid_argument);
  EXPECT_TRUE(ScanNames(m, dta, "D:\\*.*", 0x10).empty()) << "drive D: has no tree";
}

}  // namespace
}  // namespace nameseek
