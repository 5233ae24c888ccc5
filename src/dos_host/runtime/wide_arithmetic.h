// 64-bit division and shifts for a 32-bit processor: what the compiler
// asks of its support library (__udivdi3, __ashldi3 and the others, in
// libgcc_arithmetic.cc) on DOS. The shifts work on the two 32-bit halves,
// so that they never call themselves; the division uses only them and
// 32-bit divisions.
#pragma once

#include <cstdint>

namespace nameseek::runtime {

struct UnsignedDivision {
  uint64_t quotient;
  uint64_t remainder;
};

// `dividend` / `divisor` and `dividend` % `divisor`; `divisor` is not 0.
UnsignedDivision DivideUnsigned(uint64_t dividend, uint64_t divisor);

// Signed, truncated toward zero as C++ divides: the remainder has the
// dividend's sign.
int64_t QuotientOf(int64_t dividend, int64_t divisor);
int64_t RemainderOf(int64_t dividend, int64_t divisor);

// `value` shifted by `bits` (0 to 63): left, right with zeros coming in,
// right with copies of the sign bit coming in.
uint64_t ShiftLeft(uint64_t value, unsigned bits);
uint64_t ShiftRight(uint64_t value, unsigned bits);
int64_t ShiftRightSigned(int64_t value, unsigned bits);

}  // namespace nameseek::runtime
