#include "dos_host/runtime/wide_arithmetic.h"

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

uint32_t High(uint64_t value) { return static_cast<uint32_t>(value >> 32); }
uint32_t Low(uint64_t value) { return static_cast<uint32_t>(value); }
uint64_t Join(uint32_t high, uint32_t low) { return uint64_t{high} << 32 | low; }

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
  unsigned shift = 0;
  uint64_t part = divisor;
  while (part <= dividend && (High(part) & 0x80000000) == 0) {
    part = ShiftLeft(part, 1);
    ++shift;
  }
  uint64_t quotient = 0;
  uint64_t remainder = dividend;
  for (;;) {
    quotient = ShiftLeft(quotient, 1);
    if (remainder >= part) {
      remainder -= part;
      quotient |= 1;
    }
    if (shift == 0) break;
    part = ShiftRight(part, 1);
    --shift;
  }
  return {quotient, remainder};
}

int64_t QuotientOf(int64_t dividend, int64_t divisor) {
  const uint64_t magnitude = DivideUnsigned(MagnitudeOf(dividend), MagnitudeOf(divisor)).quotient;
  return WithSign(magnitude, (dividend < 0) != (divisor < 0));
}

int64_t RemainderOf(int64_t dividend, int64_t divisor) {
  const uint64_t magnitude = DivideUnsigned(MagnitudeOf(dividend), MagnitudeOf(divisor)).remainder;
  return WithSign(magnitude, dividend < 0);
}

uint64_t ShiftLeft(uint64_t value, unsigned bits) {
  if (bits == 0) return value;
  if (bits >= 32) return Join(Low(value) << (bits - 32), 0);
  return Join(High(value) << bits | Low(value) >> (32 - bits), Low(value) << bits);
}

uint64_t ShiftRight(uint64_t value, unsigned bits) {
  if (bits == 0) return value;
  if (bits >= 32) return Join(0, High(value) >> (bits - 32));
  return Join(High(value) >> bits, Low(value) >> bits | High(value) << (32 - bits));
}

int64_t ShiftRightSigned(int64_t value, unsigned bits) {
  const uint64_t shifted = ShiftRight(static_cast<uint64_t>(value), bits);
  if (value >= 0 || bits == 0) return static_cast<int64_t>(shifted);
  // The sign's copies fill the bits that came in.
  return static_cast<int64_t>(shifted | ~ShiftRight(~uint64_t{0}, bits));
}

}  // namespace nameseek::runtime
