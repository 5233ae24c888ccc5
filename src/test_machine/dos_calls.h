// Helpers for tests that call DOS the way the program does: strings placed
// in the machine's memory, find first and find next on a DTA, and the DTA's
// fields read back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "machine/far_ptr.h"
#include "machine/machine.h"
#include "machine/regs.h"

namespace nameseek {

// The fields of a DTA as the program reads them.
struct DtaFields {
  uint8_t attribute = 0;
  uint16_t time = 0;
  uint16_t date = 0;
  uint64_t size = 0;
  std::string name;
};

// Allocates `text` and a closing NUL in the machine's memory.
FarPtr PutString(Machine& m, std::string_view text);

// Reads the DTA at `dta`.
DtaFields ReadDta(Machine& m, FarPtr dta);

// Function 1Ah, then 4Eh with `pattern` and `mask`; true when carry is
// clear. The pattern goes to a scratch area above the first MiB (from
// FFFF:0010), which Allocate never hands out, so any number of finds costs
// no memory.
bool DosFindFirst(Machine& m, Regs& regs, FarPtr dta, std::string_view pattern, uint8_t mask);
// Function 1Ah, then 4Fh; true when carry is clear.
bool DosFindNext(Machine& m, Regs& regs, FarPtr dta);

// The names of a whole scan: find first, then find next until it fails.
std::vector<std::string> ScanNames(Machine& m, FarPtr dta, std::string_view pattern, uint8_t mask);

}  // namespace nameseek
