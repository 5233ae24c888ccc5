/*
 * Performs DOS finds by loading a register set and raising the service interrupt; patterns go in
 * and results come back through the machine's memory. Each find first makes the given DTA current,
 * since find next has no other way to learn which scan to continue. ScanNames chains the two finds
 * and reads each name before the next one overwrites it.
 */
#include "test_machine/dos_calls.h"

#include <array>

#include "machine/dos_interface.h"
#include "machine/dta.h"
#include "machine/little_endian.h"

namespace nameseek {
namespace {

// FFFFh * 10h + 10h = 100000h, the first byte past 1 MiB. Each find first overwrites the pattern
// left here before.
constexpr FarPtr kScratch{0xFFFF, 0x0010};

void SetDta(Machine& m, Regs& regs, FarPtr dta) {
  regs.ax = dos::CallAx(dos::kSetDta);
  regs.ds = dta.segment;
  regs.dx = dta.offset;
  m.Intr(dos::kServiceVector, regs);
}

}  // namespace

FarPtr PutString(Machine& m, std::string_view text) {
  // A string_view need not end in NUL, so the terminator is added to a copy.
  std::string bytes(text);
  bytes.push_back('\0');
  const FarPtr at = m.Allocate(bytes.size());
  m.WriteMemory(at, std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  return at;
}

DtaFields ReadDta(Machine& m, FarPtr dta) {
  std::array<uint8_t, dta::kBytes> b{};
  m.ReadMemory(dta, b);
  DtaFields f;
  f.attribute = b[dta::kAttribute];
  f.time = Get16(b, dta::kTime);
  f.date = Get16(b, dta::kDate);
  // The high half is widened before the shift, because shifting a 32-bit value by 32 is undefined.
  // High 1 and low 0 give 4294967296.
  f.size = Get32(b, dta::kSizeLow) | uint64_t{Get32(b, dta::kSizeHigh)} << 32;
  // Stops at the NUL or at the end of the field, so an unterminated name cannot run past it.
  for (size_t i = dta::kName; i < dta::kName + dta::kLongNameBytes && b[i] != 0; ++i) {
    f.name.push_back(static_cast<char>(b[i]));
  }
  return f;
}

bool DosFindFirst(Machine& m, Regs& regs, FarPtr dta, std::string_view pattern, uint8_t mask) {
  SetDta(m, regs, dta);
  std::string text(pattern);
  text.push_back('\0');
  m.WriteMemory(kScratch, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  regs.ax = dos::CallAx(dos::kFindFirst);
  regs.cx = mask;
  regs.ds = kScratch.segment;
  regs.dx = kScratch.offset;
  m.Intr(dos::kServiceVector, regs);
  return (regs.flags & kCarryFlag) == 0;
}

bool DosFindNext(Machine& m, Regs& regs, FarPtr dta) {
  SetDta(m, regs, dta);
  regs.ax = dos::CallAx(dos::kFindNext);
  m.Intr(dos::kServiceVector, regs);
  return (regs.flags & kCarryFlag) == 0;
}

std::vector<std::string> ScanNames(Machine& m, FarPtr dta, std::string_view pattern, uint8_t mask) {
  Regs regs;
  std::vector<std::string> names;
  for (bool found = DosFindFirst(m, regs, dta, pattern, mask); found;
       found = DosFindNext(m, regs, dta)) {
    names.push_back(ReadDta(m, dta).name);
  }
  return names;
}

}  // namespace nameseek
