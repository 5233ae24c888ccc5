// The REG block rules of the DOS and MSCDEX services, on the test machine:
// what each call sets, and that every other slot keeps what it held.
#include "dos_services/dos_machine.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <new>

#include "machine/dos_interface.h"
#include "machine/dta.h"
#include "machine/program_end.h"
#include "test_machine/dos_calls.h"
#include "test_machine/test_machine.h"

namespace nameseek {
namespace {

// Slots that no service here writes, and the values a test leaves in them.
Regs Seeded() {
  // A different value in each slot lets a comparison of the whole block show a slot that was
  // swapped or overwritten; flags of 0 mean the carry starts clear.
  Regs r;
  r.flags = 0;
  r.ax = 0x1111;
  r.bx = 0x2222;
  r.cx = 0x3333;
  r.dx = 0x4444;
  r.si = 0x5555;
  r.di = 0x6666;
  r.bp = 0x7777;
  r.ds = 0x8888;
  r.es = 0x9999;
  return r;
}

// GoogleTest builds a new fixture for each test, so drives, memory, output and a latched break
// never carry over from one test to another.
class DosMachineTest : public ::testing::Test {
 protected:
  DosMachineTest() {
    // Sectors per cluster, total clusters, free clusters; the free-space test below expects them
    // back in AX, DX and BX.
    m.AddDrive(3, MakeDrive(64, 0xFFFF, 0x8000));
    TestDrive remote = MakeDrive(8, 100, 10);
    remote.device_attributes = 0x9000;
    m.AddDrive(5, remote);
    // Drive 6 exists but has neither an attribute word nor an extended answer, so a known drive
    // that refuses a call can be tested beside an unknown one.
    TestDrive failing = MakeDrive(8, 100, 10);
    failing.device_attributes.reset();
    failing.extended.reset();
    m.AddDrive(6, failing);
  }

  // Issues `vector` with `regs` and returns the slots as they came back.
  Regs Call(uint8_t vector, Regs regs) {
    // The block is a copy, so the caller's own stays as it was and can serve as the baseline for
    // what was expected.
    m.Intr(vector, regs);
    return regs;
  }

  TestMachine m;
};

TEST_F(DosMachineTest, FreeSpaceOfAValidDrive) {
  Regs in = Seeded();
  in.ax = 0x3600;
  in.dx = 3;
  Regs expected = in;
  expected.ax = 64;
  expected.bx = 0x8000;
  expected.cx = 512;
  expected.dx = 0xFFFF;
  EXPECT_EQ(Call(0x21, in), expected);
}

TEST_F(DosMachineTest, FreeSpaceOfAnInvalidDriveLeavesBxCxDxAsPassed) {
  // The fixture adds none of these drives. The flags are compared too: this call reports failure
  // by AX alone and leaves the carry clear.
  for (uint16_t drive : {uint16_t{1}, uint16_t{17}, uint16_t{26}}) {
    Regs in = Seeded();
    in.ax = 0x3600;
    in.dx = drive;
    Regs expected = in;
    expected.ax = 0xFFFF;
    EXPECT_EQ(Call(0x21, in), expected) << drive;
  }
}

// The survey of a named drive that DOS does not know relies on CX still
// being what the previous call left.
TEST_F(DosMachineTest, SlotsNotSetHoldWhatThePreviousCallLeft) {
  Regs regs;  // all 0, as at start
  regs.ax = 0x3600;
  regs.dx = 17;
  m.Intr(0x21, regs);
  EXPECT_EQ(regs.ax, 0xFFFF);
  EXPECT_EQ(regs.cx, 0);
  regs.ax = 0x3600;
  regs.dx = 3;
  m.Intr(0x21, regs);
  // Only AX and DX are set again, so BX and CX must still hold the answer for drive 3, while DX
  // holds the 17 just passed.
  regs.ax = 0x3600;
  regs.dx = 17;
  m.Intr(0x21, regs);
  EXPECT_EQ(regs.ax, 0xFFFF);
  EXPECT_EQ(regs.bx, 0x8000);
  EXPECT_EQ(regs.cx, 512);
  EXPECT_EQ(regs.dx, 17);
}

TEST_F(DosMachineTest, DriveZeroIsTheCurrentDrive) {
  Regs in;
  in.ax = 0x3600;
  in.dx = 0;
  EXPECT_EQ(Call(0x21, in).cx, 512);
}

TEST_F(DosMachineTest, ANullVectorLeavesEverySlot) {
  m.SetVectorNull(0x21);
  m.SetVectorNull(0x2F);
  // With MSCDEX set to answer, slots left alone at 2Fh can only be due to the null vector.
  m.SetMscdex(MscdexAnswer{0xFF, 1, 4});
  for (uint16_t ax : {uint16_t{0x3600}, uint16_t{0x4409}, uint16_t{0x4E00}, uint16_t{0x1500}}) {
    Regs in = Seeded();
    in.ax = ax;
    // Nonzero flags with the carry clear: a carry set by the call and flags reset to 0 would both
    // show.
    in.flags = 0x0246;
    EXPECT_EQ(Call(ax == 0x1500 ? 0x2F : 0x21, in), in) << std::hex << ax;
  }
  EXPECT_TRUE(m.standard_output().empty());
}

TEST_F(DosMachineTest, IoctlRemoteTest) {
  Regs in = Seeded();
  in.ax = 0x4409;
  // This call takes its drive from BX, where function 36h takes it from DX.
  in.bx = 5;
  Regs ok = Call(0x21, in);
  EXPECT_EQ(ok.dx, 0x9000);
  EXPECT_EQ(ok.flags & kCarryFlag, 0);
  EXPECT_EQ(ok.bx, 5);

  // Drive 6 is present without an attribute word and drive 20 was never added; both must fail in
  // the same way.
  for (uint16_t drive : {uint16_t{6}, uint16_t{20}}) {
    in.bx = drive;
    Regs failed = Call(0x21, in);
    EXPECT_EQ(failed.flags & kCarryFlag, kCarryFlag);
    EXPECT_EQ(failed.ax, dos_error::kInvalidDrive);
    EXPECT_EQ(failed.dx, in.dx) << "a failing IOCTL leaves DX";
  }
}

TEST_F(DosMachineTest, MscdexAnswersOrLeavesTheSlots) {
  Regs in = Seeded();
  in.ax = 0x1500;
  EXPECT_EQ(Call(0x2F, in), in) << "no MSCDEX";

  m.SetMscdex(MscdexAnswer{0xFF, 2, 3});
  Regs expected = in;
  // Only AL takes the answer's FFh; AH keeps the 15h of the call, which gives 15FFh.
  expected.ax = 0x15FF;
  expected.bx = 2;
  expected.cx = 3;
  EXPECT_EQ(Call(0x2F, in), expected);

  in.ax = 0x1100;  // another multiplex function: nobody answers
  EXPECT_EQ(Call(0x2F, in), in);
}

TEST_F(DosMachineTest, VersionComesInAlAndAh) {
  m.SetDosVersion(6, 22);
  Regs in = Seeded();
  in.ax = 0x3000;
  Regs expected = in;
  // Major 6 goes to AL and minor 22, which is 16h, to AH: 1606h.
  expected.ax = 0x1606;
  EXPECT_EQ(Call(0x21, in), expected);
}

TEST_F(DosMachineTest, MemoryBlockIsGrantedUpToTheMaximum) {
  m.SetMaxMemoryParagraphs(0x9000);
  Regs in = Seeded();
  in.ax = 0x4A00;
  in.bx = 0xFFFF;
  Regs refused = Call(0x21, in);
  EXPECT_EQ(refused.flags & kCarryFlag, kCarryFlag);
  EXPECT_EQ(refused.ax, dos_error::kInsufficientMemory);
  EXPECT_EQ(refused.bx, 0x9000);

  // The refusal left the largest size in BX, so only AX, overwritten by the error code, is set
  // again. Asking for exactly the maximum must succeed, and must clear the carry still set from
  // the refusal.
  refused.ax = 0x4A00;
  Regs granted = Call(0x21, refused);
  EXPECT_EQ(granted.flags & kCarryFlag, 0);
  EXPECT_EQ(granted.bx, 0x9000);
}

TEST_F(DosMachineTest, UnknownFunctionsSetCarryWithInvalidFunction) {
  // 4400h and 7300h share AH with the served calls 4409h and 7303h, so AL has to be checked as
  // well.
  for (uint16_t ax : {uint16_t{0x4400}, uint16_t{0x7300}, uint16_t{0x9900}}) {
    Regs in = Seeded();
    in.ax = ax;
    Regs out = Call(0x21, in);
    EXPECT_EQ(out.flags & kCarryFlag, kCarryFlag) << std::hex << ax;
    EXPECT_EQ(out.ax, dos_error::kInvalidFunction);
    // Putting back the two slots that may change lets one comparison cover all the others.
    out.flags = in.flags;
    out.ax = in.ax;
    EXPECT_EQ(out, in);
  }
}

TEST_F(DosMachineTest, CarryIsClearedBySucceedingCalls) {
  Regs regs;
  regs.ax = 0x9900;
  m.Intr(0x21, regs);
  ASSERT_EQ(regs.flags & kCarryFlag, kCarryFlag);
  regs.ax = 0x3000;
  m.Intr(0x21, regs);
  EXPECT_EQ(regs.flags & kCarryFlag, 0);
}

TEST_F(DosMachineTest, CharacterAndStringOutput) {
  Regs regs;
  regs.ax = 0x0200;
  regs.dx = 'A';
  m.Intr(0x21, regs);
  // The string ends at "$", which is not written itself, nor is what follows it.
  const FarPtr text = PutString(m, "No DOS 2.0+$ignored");
  regs.ax = 0x0900;
  regs.ds = text.segment;
  regs.dx = text.offset;
  m.Intr(0x21, regs);
  m.DisplayOutput("\r\n");
  EXPECT_EQ(m.standard_output(), "ANo DOS 2.0+\r\n");
  // One event per call: the string reaches standard output as a single write, not byte by byte.
  EXPECT_EQ(m.events(), (std::vector<std::string>{"stdout", "stdout", "stdout"}));
}

TEST_F(DosMachineTest, SetAndGetDta) {
  const FarPtr dta = m.Allocate(dta::kBytes);
  Regs regs = Seeded();
  regs.ax = 0x1A00;
  regs.ds = dta.segment;
  regs.dx = dta.offset;
  m.Intr(0x21, regs);
  // The address is set through DS:DX but comes back in ES:BX, whose seeded values must be
  // replaced.
  regs.ax = 0x2F00;
  m.Intr(0x21, regs);
  EXPECT_EQ(regs.es, dta.segment);
  EXPECT_EQ(regs.bx, dta.offset);
}

TEST_F(DosMachineTest, ExtendedFreeSpaceFillsTheBuffer) {
  TestDrive big = MakeDrive(8, 100, 10);
  // Free clusters come before total clusters here. 8 × 3,000,000 gives 24,000,000 free sectors,
  // but 8 × 90000000h needs more than 32 bits and is reported as FFFFFFFFh.
  big.extended = DriveSpace{8, 4096, 3'000'000, 0x90000000};
  m.AddDrive(4, big);
  const FarPtr root = PutString(m, "D:\\");
  const FarPtr buffer = m.Allocate(0x2C);
  Regs regs = Seeded();
  regs.ax = 0x7303;
  regs.ds = root.segment;
  regs.dx = root.offset;
  regs.es = buffer.segment;
  regs.di = buffer.offset;
  regs.cx = 0x2C;
  m.Intr(0x21, regs);
  ASSERT_EQ(regs.flags & kCarryFlag, 0);
  std::array<uint8_t, 0x2C> b{};
  m.ReadMemory(buffer, b);
  auto word = [&](size_t at) { return b[at] | b[at + 1] << 8; };
  // The casts come before the shift because a high word such as 9000h would not fit a signed int
  // once shifted by 16.
  auto dword = [&](size_t at) { return uint32_t(word(at)) | uint32_t(word(at + 2)) << 16; };
  EXPECT_EQ(word(0x00), 0x2C);
  EXPECT_EQ(word(0x02), 0);
  EXPECT_EQ(dword(0x04), 8u);
  EXPECT_EQ(dword(0x08), 4096u);
  EXPECT_EQ(dword(0x0C), 3'000'000u);
  EXPECT_EQ(dword(0x10), 0x90000000u);
  EXPECT_EQ(dword(0x14), 24'000'000u);
  EXPECT_EQ(dword(0x18), 0xFFFFFFFFu) << "physical sectors saturate";
  EXPECT_EQ(dword(0x1C), 3'000'000u);
  EXPECT_EQ(dword(0x20), 0x90000000u);

  // F: is the fixture's drive without an extended answer, and Q: was never added.
  for (const char* drive : {"F:\\", "Q:\\"}) {
    const FarPtr other = PutString(m, drive);
    regs.ax = 0x7303;
    regs.ds = other.segment;
    regs.dx = other.offset;
    m.Intr(0x21, regs);
    EXPECT_EQ(regs.flags & kCarryFlag, kCarryFlag) << drive;
    EXPECT_EQ(regs.ax, dos_error::kInvalidDrive);
  }
  regs.ax = 0x7303;
  regs.ds = root.segment;
  regs.dx = root.offset;
  regs.cx = 0x2B;
  m.Intr(0x21, regs);
  EXPECT_EQ(regs.flags & kCarryFlag, kCarryFlag) << "buffer too short";
}

TEST_F(DosMachineTest, APendingBreakEndsTheProgramAtAServiceCallOnlyWithBreakOn) {
  // The waiting key is there to show later that acting on the break also drops the keys typed
  // ahead.
  m.PushKey("x");
  m.PressBreak();
  Regs regs;
  regs.ax = 0x3000;
  m.Intr(0x21, regs);  // BREAK OFF: the call goes through
  EXPECT_TRUE(m.BreakLatched());

  // The latch outlived the call made with BREAK OFF, so the next call ends the program without a
  // new press.
  m.SetBreakOnServiceCalls(true);
  regs.ax = 0x3000;
  EXPECT_THROW(m.Intr(0x21, regs), ProgramEnd);
  EXPECT_FALSE(m.BreakLatched());
  EXPECT_FALSE(m.KeyWaiting());

  // Each ProgramEnd clears the latch, so every further case needs its own press. Output is checked
  // for a break before anything is written, hence the empty standard output.
  m.PressBreak();
  EXPECT_THROW(m.DisplayOutput("x"), ProgramEnd);
  EXPECT_TRUE(m.standard_output().empty());
  m.PressBreak();
  EXPECT_THROW(m.RepeatFindNext(1), ProgramEnd);
}

TEST_F(DosMachineTest, AllocatedBlocksAreParagraphAlignedZeroFilledAndApart) {
  const FarPtr a = m.Allocate(3);
  const FarPtr b = m.Allocate(40);
  const FarPtr c = m.Allocate(1);
  EXPECT_EQ(a.offset, 0);
  // 3 bytes take one paragraph of 16; 40 bytes take three, 48.
  EXPECT_EQ(b.Linear() - a.Linear(), 16u);
  EXPECT_EQ(c.Linear() - b.Linear(), 48u);
  const uint8_t bytes[] = {1, 2, 3};
  m.WriteMemory(a, bytes);
  std::array<uint8_t, 20> back{};
  m.ReadMemory(a, back);
  EXPECT_EQ(back[2], 3);
  EXPECT_EQ(back[3], 0);
  EXPECT_EQ(back[16], 0) << "the next block is untouched";
  EXPECT_THROW(m.Allocate(2 << 20), std::bad_alloc);
}

TEST_F(DosMachineTest, CanAllocateSaysWhetherAllocateFindsRoom) {
  EXPECT_TRUE(m.CanAllocate(0));
  EXPECT_TRUE(m.CanAllocate(64 << 10));
  EXPECT_FALSE(m.CanAllocate(2 << 20));
  EXPECT_FALSE(m.CanAllocate(SIZE_MAX)) << "no overflow on the way to paragraphs";
  // Up to the last paragraph below the limit, and not one more.
  size_t room = 64 << 10;
  while (m.CanAllocate(room * 2)) room *= 2;
  // Halving steps close in on the largest block that fits, to the paragraph. Were 640 KiB free,
  // room would start at 512 KiB, refuse 256 more, take 128 and refuse the rest.
  for (size_t step = room / 2; step >= 16; step /= 2) {
    if (m.CanAllocate(room + step)) room += step;
  }
  EXPECT_FALSE(m.CanAllocate(room + 16));
  m.Allocate(room);
  // Even one byte takes a whole paragraph, and none is left.
  EXPECT_FALSE(m.CanAllocate(1));
  EXPECT_THROW(m.Allocate(1), std::bad_alloc);
}

TEST_F(DosMachineTest, TextsEndAtTheirNulAtTheLimitOrWhereMemoryEnds) {
  const FarPtr block = m.Allocate(32);
  // The explicit length of 13 keeps the NUL and the text after it; without it the view would end
  // at "NAME.TXT".
  const std::string_view written("NAME.TXT\0REST", 13);
  m.WriteMemory(block, {reinterpret_cast<const uint8_t*>(written.data()), written.size()});
  const auto at = [&](uint16_t offset) { return FarPtr{block.segment, offset}; };
  EXPECT_EQ(m.ReadText(block, 255), "NAME.TXT");
  EXPECT_EQ(m.ReadText(block, 4), "NAME");
  EXPECT_EQ(m.ReadText(at(8), 255), "");
  // Past the last byte written, memory reads as zeros.
  EXPECT_EQ(m.ReadText(at(9), 255), "REST");
  // Nothing was written this high, at linear FFFF0h, so the text is empty.
  EXPECT_EQ(m.ReadText(FarPtr{0xF000, 0xFFF0}, 255), "");
}

}  // namespace
}  // namespace nameseek
