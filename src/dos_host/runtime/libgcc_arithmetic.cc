// The 64-bit division and shift functions that the compiler calls on a
// 32-bit processor, under the names it calls them by.
#include <cstdint>

#include "dos_host/runtime/wide_arithmetic.h"

using nameseek::runtime::DivideUnsigned;

extern "C" {

uint64_t __udivdi3(uint64_t a, uint64_t b) { return DivideUnsigned(a, b).quotient; }
uint64_t __umoddi3(uint64_t a, uint64_t b) { return DivideUnsigned(a, b).remainder; }
int64_t __divdi3(int64_t a, int64_t b) { return nameseek::runtime::QuotientOf(a, b); }
int64_t __moddi3(int64_t a, int64_t b) { return nameseek::runtime::RemainderOf(a, b); }
uint64_t __udivmoddi4(uint64_t a, uint64_t b, uint64_t* remainder) {
  const auto result = DivideUnsigned(a, b);
  if (remainder != nullptr) *remainder = result.remainder;
  return result.quotient;
}
uint64_t __ashldi3(uint64_t a, int bits) {
  return nameseek::runtime::ShiftLeft(a, static_cast<unsigned>(bits));
}
uint64_t __lshrdi3(uint64_t a, int bits) {
  return nameseek::runtime::ShiftRight(a, static_cast<unsigned>(bits));
}
int64_t __ashrdi3(int64_t a, int bits) {
  return nameseek::runtime::ShiftRightSigned(a, static_cast<unsigned>(bits));
}

}  // extern "C"
