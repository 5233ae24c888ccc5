// A time of day as the program keeps it: the seconds since midnight that
// the BIOS tick count gives, to the single precision the clock's figure has
// always had, held exactly as a count of 2^-28 s and worked out with
// integers alone, so that no coprocessor is needed.
#pragma once

#include <bit>
#include <cstdint>

namespace nameseek {

class DaySeconds {
 public:
  // Units per second.
  static constexpr int kFractionBits = 28;

  constexpr DaySeconds() = default;

  // The time of day at tick count `ticks`: what
  // float(ticks * 0.05492549321979919) is, the product rounded to double
  // and then to single precision, to the bit.
  static DaySeconds OfTicks(uint32_t ticks);

  // A single-precision time of day in seconds: exact for 0 and for every
  // time of 2^-5 s or more (a tick's time and above), as the tests write
  // them.
  constexpr DaySeconds(float seconds) : units_(UnitsOf(seconds)) {}  // NOLINT: a time is a number
  // The time in seconds, where the machine has floating point.
  constexpr operator double() const {  // NOLINT: a time is a number
    return static_cast<double>(units_) / (int64_t{1} << kFractionBits);
  }

  constexpr int64_t units() const { return units_; }

 private:
  constexpr explicit DaySeconds(int64_t units, int) : units_(units) {}
  static constexpr int64_t UnitsOf(float seconds);

  int64_t units_ = 0;
};

// Whole seconds from `start` to `now`, as the double-precision
// now - start (plus a day's 86400 s when that is negative: the clock
// restarted at midnight), rounded half to even, would give them.
int64_t ElapsedWholeSeconds(DaySeconds start, DaySeconds now);

// A float is sign, exponent and a 24-bit significand: the units are the
// significand moved to the place its exponent gives (bits below a unit
// dropped: no tick's time has any).
constexpr int64_t DaySeconds::UnitsOf(float seconds) {
  const auto bits = std::bit_cast<uint32_t>(seconds);
  const int biased_exponent = static_cast<int>(bits >> 23 & 0xFF);
  if (biased_exponent == 0) return 0;
  const int64_t significand = (bits & 0x7FFFFF) | 0x800000;
  // value = significand * 2^(biased_exponent - 150); units = value * 2^28
  const int shift = biased_exponent - 150 + kFractionBits;
  const int64_t magnitude = shift >= 0 ? significand << shift : significand >> -shift;
  return (bits >> 31) != 0 ? -magnitude : magnitude;
}

}  // namespace nameseek
