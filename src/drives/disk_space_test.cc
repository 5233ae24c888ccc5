#include "drives/disk_space.h"

#include <gtest/gtest.h>

#include "machine/program_end.h"
#include "test_machine/test_machine.h"

namespace nameseek {
namespace {

// A drive that answers only the classic call, as DOS before 7 does.
TestDrive ClassicOnly(uint16_t sectors_per_cluster, uint16_t total_clusters, uint16_t free_clusters,
                      uint16_t bytes_per_sector = 512) {
  TestDrive d = MakeDrive(sectors_per_cluster, total_clusters, free_clusters, bytes_per_sector);
  d.extended.reset();
  return d;
}

class DiskSpaceTest : public ::testing::Test {
 protected:
  DiskSpaceTest() { console.out.Open("cons:", 1); }

  TestMachine machine;
  Console console{machine};
  DiskSpace disk_space{console};
};

TEST(ClusterCountTest, CorrectsCountsThatReadNegative) {
  struct Case {
    uint16_t slot;
    int64_t count;
  };
  for (const Case& c :
       {Case{0, 0}, Case{0x7FFF, 32767}, Case{0x8000, 32768}, Case{0xFFFF, 65535}}) {
    EXPECT_EQ(ClusterCount(c.slot), c.count) << c.slot;
  }
}

TEST_F(DiskSpaceTest, ClassicAnswerGivesTotalAndFreeBytes) {
  struct Case {
    uint16_t sectors_per_cluster, total_clusters, free_clusters;
    int64_t total_bytes, free_bytes;
  };
  const Case cases[] = {
      {64, 0xFFFF, 0x8000, 2'147'450'880, 1'073'741'824},
      {64, 0x8000, 0x7FFF, 1'073'741'824, 1'073'709'056},
      {4, 1000, 0, 2'048'000, 0},
      // More than 2 GiB no longer overflows: byte counts are 64-bit.
      {128, 0xFFFF, 0xFFFF, 4'294'901'760, 4'294'901'760},
  };
  int drive = 3;
  for (const Case& c : cases) {
    machine.AddDrive(drive, ClassicOnly(c.sectors_per_cluster, c.total_clusters, c.free_clusters));
    const DiskSpaceAnswer answer = disk_space.Query(drive);
    EXPECT_TRUE(answer.drive_exists);
    EXPECT_EQ(answer.total_bytes, c.total_bytes) << "drive " << drive;
    EXPECT_EQ(disk_space.FreeBytes(drive), c.free_bytes) << "drive " << drive;
    ++drive;
  }
}

TEST_F(DiskSpaceTest, QueryKeepsBxAndCxFromThePreviousCall) {
  // An invalid drive returns BX, CX and DX as passed, so the total is made
  // of what the previous call left in CX: 0 at the start of the run.
  DiskSpaceAnswer answer = disk_space.Query(17);
  EXPECT_FALSE(answer.drive_exists);
  EXPECT_EQ(answer.total_bytes, 0);
  EXPECT_EQ(console.regs.ax, 0xFFFF);
  EXPECT_EQ(console.regs.bx, 0);
  EXPECT_EQ(console.regs.cx, 0);
  EXPECT_EQ(console.regs.dx, 17);

  console.regs.bx = 0x1234;
  console.regs.cx = 2;
  answer = disk_space.Query(17);
  EXPECT_FALSE(answer.drive_exists);
  EXPECT_EQ(answer.total_bytes, 2 * -1 * 17);
  EXPECT_EQ(console.regs.bx, 0x1234);
  EXPECT_EQ(console.regs.cx, 2);
}

TEST_F(DiskSpaceTest, ExtendedCallLeavesTheRegBlockAsTheClassicCallLeftIt) {
  machine.AddDrive(3, MakeDrive(8, 5000, 1200));
  disk_space.Query(3);
  EXPECT_EQ(console.regs.ax, 8);
  EXPECT_EQ(console.regs.bx, 1200);
  EXPECT_EQ(console.regs.cx, 512);
  EXPECT_EQ(console.regs.dx, 5000);
  disk_space.FreeBytes(3);
  EXPECT_EQ(console.regs.ax, 8);
  EXPECT_EQ(console.regs.bx, 1200);
  EXPECT_EQ(console.regs.cx, 512);
  EXPECT_EQ(console.regs.dx, 5000);
}

TEST_F(DiskSpaceTest, LargeDriveShowsItsTrueSize) {
  TestDrive big = MakeDrive(64, 0xFFFF, 0xFFFF);  // the classic call's clamp
  big.extended = DriveSpace{8, 512, 100'000'000, 268'435'456};
  machine.AddDrive(4, big);
  EXPECT_EQ(disk_space.Query(4).total_bytes, 1'099'511'627'776);
  EXPECT_EQ(disk_space.FreeBytes(4), 409'600'000'000);
}

TEST_F(DiskSpaceTest, ExtendedAnswerBeyondInt64FallsBackToTheClassicAnswer) {
  TestDrive absurd = MakeDrive(64, 0xFFFF, 0x8000);
  absurd.extended = DriveSpace{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
  machine.AddDrive(3, absurd);
  EXPECT_EQ(disk_space.Query(3).total_bytes, 2'147'450'880);
  EXPECT_EQ(disk_space.FreeBytes(3), 1'073'741'824);
}

TEST_F(DiskSpaceTest, FreeBytesOfAnInvalidDriveEndsWithTheAccessError) {
  machine.AddDrive(3, MakeDrive(8, 100, 50));
  console.screen.Position(4, 1);
  EXPECT_THROW(disk_space.FreeBytes(5), ProgramEnd);
  EXPECT_EQ(machine.standard_output(), "Error accessing drive E\r\n");
  EXPECT_EQ(machine.beeps(), 1);
  // One line end before the message, one after the beep; nothing written.
  EXPECT_EQ(console.screen.cursor(), (CursorPos{6, 1}));
  EXPECT_EQ(machine.RowTextTrimmed(4), "");
  EXPECT_EQ(machine.RowTextTrimmed(5), "");
  // BX and CX were set to 0 for the call.
  EXPECT_EQ(console.regs.bx, 0);
  EXPECT_EQ(console.regs.cx, 0);
}

}  // namespace
}  // namespace nameseek
