#include "dos_host/runtime/divide64.h"

namespace nameseek::runtime {
namespace {

// The magnitude of a signed value, as an unsigned one (the most negative
// value included).
uint64_t MagnitudeOf(int64_t value) {
  const uint64_t bits = static_cast<uint64_t>(value);
  return value < 0 ? ~bits + 1 : bits;
}

int64_t WithSign(uint64_t magnitude, bool negative) {
  return static_cast<int64_t>(negative ? ~magnitude + 1 : magnitude);
}

}  // namespace

UnsignedDivision DivideUnsigned(uint64_t dividend, uint64_t divisor) {
  const auto high = static_cast<uint32_t>(dividend >> 32);
  if (high == 0 && divisor >> 32 == 0) {
    // Both fit 32 bits: one division of the processor's own.
    const auto low = static_cast<uint32_t>(dividend);
    const auto by = static_cast<uint32_t>(divisor);
    return {low / by, low % by};
  }
  // Long division, one bit a step, from the divisor's top bit aligned
  // under the dividend's.
  int shift = 0;
  while (divisor << shift <= dividend && (divisor << shift >> 63) == 0) ++shift;
  uint64_t quotient = 0;
  uint64_t remainder = dividend;
  for (; shift >= 0; --shift) {
    const uint64_t part = divisor << shift;
    quotient <<= 1;
    if (remainder >= part) {
      remainder -= part;
      quotient |= 1;
    }
  }
  return {quotient, remainder};
}

int64_t QuotientOf(int64_t dividend, int64_t divisor) {
  const uint64_t magnitude = DivideUnsigned(MagnitudeOf(dividend), MagnitudeOf(divisor)).quotient;
  return WithSign(magnitude, (dividend < 0) != (divisor < 0));
}

int64_t RemainderOf(int64_t dividend, int64_t divisor) {
  const uint64_t magnitude =
      DivideUnsigned(MagnitudeOf(dividend), MagnitudeOf(divisor)).remainder;
  return WithSign(magnitude, dividend < 0);
}

}  // namespace nameseek::runtime
