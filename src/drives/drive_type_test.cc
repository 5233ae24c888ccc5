/*
 * Checks the remote-drive test and the CD-ROM discovery against a simulated DOS and MSCDEX. The
 * register block lives in the console and carries values from call to call, so the tests set DX,
 * BX or CX beforehand and look at what is left afterwards.
 */
#include "drives/drive_type.h"

#include <gtest/gtest.h>

#include "test_machine/test_machine.h"

namespace nameseek {
namespace {

class DriveTypeTest : public ::testing::Test {
 protected:
  TestMachine machine;
  Console console{machine};
};

TEST_F(DriveTypeTest, RemoteBitOfTheAttributeWordDecides) {
  struct Case {
    std::optional<uint16_t> attributes;  // nothing: the IOCTL call fails
    uint16_t dx_before;
    int flag;
  };
  // Only bit 12, value 1000h, decides: EFFFh has all the other bits and still counts as local.
  const Case cases[] = {
      {0x9000, 0, 1},  // remote, with bit 15
      {0x0040, 0, 0},  // local
      {0x1000, 0, 1},
      {0xEFFF, 0, 0},             // every bit but the remote one
      {std::nullopt, 0x1000, 1},  // failed call: DX as it was decides
      {std::nullopt, 0x0000, 0},
  };
  for (const Case& c : cases) {
    TestDrive d = MakeDrive(8, 100, 50);
    d.device_attributes = c.attributes;
    machine.AddDrive(3, d);
    // Set before each call because a failing IOCTL leaves DX alone, so this value then decides the
    // flag.
    console.regs.dx = c.dx_before;
    // The flag starts at 0 for each case, as IsRemote can only raise it.
    int flag = 0;
    IsRemote(console, 3, flag);
    EXPECT_EQ(flag, c.flag) << std::hex << c.attributes.value_or(0) << " " << c.dx_before;
    EXPECT_EQ(console.regs.bx, 3);
  }
}

TEST_F(DriveTypeTest, RemoteTestNeverClearsTheFlag) {
  TestDrive local = MakeDrive(8, 100, 50);
  local.device_attributes = 0x0040;
  machine.AddDrive(3, local);
  // A local drive must leave a flag that is already 1 untouched, since resetting it is the
  // caller's task.
  int flag = 1;
  IsRemote(console, 3, flag);
  EXPECT_EQ(flag, 1);
}

TEST_F(DriveTypeTest, CdromNameOnlyWhenMscdexReportsALetter) {
  struct Case {
    std::optional<MscdexAnswer> answer;
    std::string name;
  };
  // BX 0100h has BL 0 and so reports no drive, while CX 0104h has CL 4 and names E:.
  const Case cases[] = {
      {MscdexAnswer{0xFF, 2, 3}, "D:"},
      {MscdexAnswer{0xFF, 1, 0}, "A:"},
      {MscdexAnswer{0xFF, 1, 25}, "Z:"},
      {MscdexAnswer{0xFF, 0, 3}, ""},         // no letters
      {MscdexAnswer{0x00, 2, 3}, ""},         // not installed
      {MscdexAnswer{0xFF, 0x0100, 3}, ""},    // only BL counts
      {MscdexAnswer{0xFF, 2, 0x0104}, "E:"},  // only CL counts
      {MscdexAnswer{0xFF, 1, 26}, ""},        // beyond Z: names no drive
      {std::nullopt, ""},                     // no handler: AL stays 00h
  };
  for (const Case& c : cases) {
    machine.SetMscdex(c.answer);
    // A new empty name for each case keeps a letter found earlier from passing as this case's
    // result.
    std::string name;
    CdromInfo(console, name);
    EXPECT_EQ(name, c.name);
    // The answer changes only AL, so AH still holds the 15h of the call.
    EXPECT_EQ(console.regs.ax & 0xFF00, 0x1500);
  }
}

TEST_F(DriveTypeTest, CdromNameIsNotClearedWhenMscdexIsSilent) {
  machine.SetMscdex(MscdexAnswer{0x00, 0, 0});
  std::string name = "E:";
  CdromInfo(console, name);
  EXPECT_EQ(name, "E:");
}

TEST_F(DriveTypeTest, CdromInfoSetsOnlyAx) {
  machine.SetMscdex(std::nullopt);
  // These values must come back unchanged: with no handler to answer, any change would come from
  // CdromInfo itself.
  console.regs.bx = 0x0001;
  console.regs.cx = 0x0002;
  std::string name;
  CdromInfo(console, name);
  EXPECT_EQ(console.regs.ax, 0x1500);
  EXPECT_EQ(console.regs.bx, 0x0001);
  EXPECT_EQ(console.regs.cx, 0x0002);
  EXPECT_EQ(name, "");
}

}  // namespace
}  // namespace nameseek
