#include "console/start_up_and_end.h"

#include <string>
#include <string_view>
#include <vector>

#include "machine/dos_interface.h"
#include "machine/regs.h"

namespace nameseek {
namespace {

constexpr uint16_t kAsMuchAsPossible = 0xFFFF;
constexpr uint8_t kFirstSupportedMajor = 2;

constexpr std::string_view kTooOldMessage = "No DOS 2.0+";
constexpr std::string_view kTooLittleMemoryMessage = "Program too big";

// Function 09h writes up to the "$" that ends its text.
void PrintMessage(Machine& machine, Regs& regs, std::string_view message) {
  std::vector<uint8_t> text(message.begin(), message.end());
  text.push_back('$');
  const FarPtr at = machine.Allocate(text.size());
  machine.WriteMemory(at, text);
  regs.ax = dos::CallAx(dos::kPrintString);
  regs.ds = at.segment;
  regs.dx = at.offset;
  machine.Intr(dos::kServiceVector, regs);
}

bool DosIsRecentEnough(Machine& machine, Regs& regs) {
  regs.ax = dos::CallAx(dos::kGetVersion);
  machine.Intr(dos::kServiceVector, regs);
  return LowByte(regs.ax) >= kFirstSupportedMajor;
}

// Grows the program's block to the largest that DOS allows: the first call
// fails and reports that size in BX, the second asks for exactly it.
uint16_t GrowMemoryBlock(Machine& machine, Regs& regs) {
  regs.ax = dos::CallAx(dos::kResizeMemoryBlock);
  regs.bx = kAsMuchAsPossible;
  machine.Intr(dos::kServiceVector, regs);
  const uint16_t largest = regs.bx;
  regs.ax = dos::CallAx(dos::kResizeMemoryBlock);
  regs.bx = largest;
  machine.Intr(dos::kServiceVector, regs);
  return largest;
}

}  // namespace

bool PassStartUpChecks(Machine& machine) {
  // The checks keep the program's REG block at its start-up value of 0.
  Regs regs;
  if (!DosIsRecentEnough(machine, regs)) {
    PrintMessage(machine, regs, kTooOldMessage);
    return false;
  }
  if (GrowMemoryBlock(machine, regs) < kRequiredParagraphs) {
    PrintMessage(machine, regs, kTooLittleMemoryMessage);
    return false;
  }
  return true;
}

void SetUpConsole(Console& console) { console.machine.HideCursor(); }

void NormalEnd(Console& console) {
  console.machine.WaitToneEnd();
  console.out.Close();
  console.machine.RestoreCursor();
  console.machine.EndProcess();
}

}  // namespace nameseek
