// 64-bit division for a 32-bit processor that has none: the quotients and
// remainders that the compiler asks of its support library
// (__udivdi3 and the others, in libgcc_division.cc) on DOS, written with
// 32-bit divisions and shifts only, so that they never call themselves.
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

}  // namespace nameseek::runtime
