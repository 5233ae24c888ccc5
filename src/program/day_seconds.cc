#include "program/day_seconds.h"

namespace nameseek {
namespace {

// The seconds per tick, 0.05492549321979919, as the double it is:
// kTickSignificand * 2^-57, the significand's 53 bits split in two.
constexpr uint64_t kTickSignificand = 0x1C1F31BA31008B;
constexpr int kTickExponent = -57;
constexpr uint64_t kTickHigh = kTickSignificand >> 32;
constexpr uint64_t kTickLow = kTickSignificand & 0xFFFFFFFF;

constexpr int kDoubleBits = 53;
constexpr int kFloatBits = 24;
constexpr int64_t kUnitsPerDay = int64_t{86400} << DaySeconds::kFractionBits;

int BitLength(uint64_t value) { return value == 0 ? 0 : 64 - std::countl_zero(value); }

// `kept` (the value's bits above the `dropped` ones, of which the highest
// is the half), rounded to nearest with a tie to even.
uint64_t RoundedUp(uint64_t kept, uint64_t dropped, uint64_t half) {
  return kept + (dropped > half || (dropped == half && (kept & 1) != 0));
}

// `value` rounded to `bits` significant bits, to nearest with a tie to even,
// as value' * 2^shift (shift 0 when it fits as it is).
struct Rounded {
  uint64_t significand;
  int shift;
};
Rounded RoundToBits(uint64_t value, int bits) {
  const int shift = BitLength(value) - bits;
  if (shift <= 0) return {value, 0};
  const uint64_t dropped = value & ((uint64_t{1} << shift) - 1);
  return {RoundedUp(value >> shift, dropped, uint64_t{1} << (shift - 1)), shift};
}

// A signed count of units rounded to the 53 bits of a double: the rounding
// is the same on both sides of 0.
int64_t RoundToDouble(int64_t units) {
  const uint64_t magnitude =
      units < 0 ? 0 - static_cast<uint64_t>(units) : static_cast<uint64_t>(units);
  const Rounded r = RoundToBits(magnitude, kDoubleBits);
  const auto rounded = static_cast<int64_t>(r.significand << r.shift);
  return units < 0 ? -rounded : rounded;
}

}  // namespace

// ticks * significand has up to 85 bits: high * 2^32 + low. At two ticks
// and more it has more than 53, so the double drops 1 to 32 bits, all of
// them within the low word; one tick is the significand itself.
DaySeconds DaySeconds::OfTicks(uint32_t ticks) {
  const uint64_t low_product = ticks * kTickLow;
  const uint64_t high = ticks * kTickHigh + (low_product >> 32);
  const uint64_t low = low_product & 0xFFFFFFFF;
  uint64_t as_double = 0;
  int shift = 0;
  if (BitLength(high) == 0) {
    as_double = low;
  } else {
    shift = BitLength(high) + 32 - kDoubleBits;
    if (shift <= 0) {
      as_double = high << 32 | low;
      shift = 0;
    } else {
      const uint64_t dropped = low & ((uint64_t{1} << shift) - 1);
      as_double =
          RoundedUp(high << (32 - shift) | low >> shift, dropped, uint64_t{1} << (shift - 1));
    }
  }
  const Rounded as_float = RoundToBits(as_double, kFloatBits);
  // value = significand * 2^(shift + float shift - 57); a unit is 2^-28.
  const int unit_shift = shift + as_float.shift + kTickExponent + kFractionBits;
  const uint64_t significand = as_float.significand;
  const uint64_t units = unit_shift >= 0 ? significand << unit_shift : significand >> -unit_shift;
  return DaySeconds(static_cast<int64_t>(units), 0);
}

// Both times are floats, so their difference is a whole number of units;
// the double keeps it exactly for every time of a day, and rounds it (and
// the day added to it) only beyond.
int64_t ElapsedWholeSeconds(DaySeconds start, DaySeconds now) {
  int64_t elapsed = RoundToDouble(now.units() - start.units());
  if (elapsed < 0) elapsed = RoundToDouble(elapsed + kUnitsPerDay);
  constexpr int64_t kHalf = int64_t{1} << (DaySeconds::kFractionBits - 1);
  const int64_t whole = elapsed >> DaySeconds::kFractionBits;  // rounded down
  const int64_t fraction = elapsed - (whole << DaySeconds::kFractionBits);
  return whole + (fraction > kHalf || (fraction == kHalf && (whole & 1) != 0));
}

}  // namespace nameseek
