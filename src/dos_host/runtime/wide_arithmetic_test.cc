/*
 * Holds the hand-written 64-bit division and shifts against the compiler's own operators, which
 * serve as the reference. The operands therefore have to be ones for which those operators are
 * defined: no zero divisor, no kMin / -1, no shift count above 63. Division meets pairs of edge
 * values, random operands and a table of signs; the shifts meet bit patterns at each count.
 */
#include "dos_host/runtime/wide_arithmetic.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace nameseek::runtime {
namespace {

constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

// The values where long division goes wrong if it goes wrong at all: the
// edges of 32 and 64 bits, powers of two and their neighbours, and the
// sizes the program divides (bytes of a drive, ticks of a day).
std::vector<uint64_t> EdgeValues() {
  // A dividend of kMax makes the alignment loop in DivideUnsigned stop at the divisor's top bit,
  // since no shifted divisor exceeds it.
  std::vector<uint64_t> values = {1,          2,           3,           7,          10,
                                  1000,       65535,       65536,       0x7FFFFFFF, 0x80000000,
                                  0xFFFFFFFF, 0x100000000, 0x100000001, 1573040,    2147483648000,
                                  kMax,       kMax - 1,    kMax / 3};
  for (int bit = 0; bit < 64; ++bit) {
    const uint64_t power = uint64_t{1} << bit;
    // Bit 0 adds 1, 0 and 2: the 0 is wanted as a dividend, but has to be skipped as a divisor.
    values.insert(values.end(), {power, power - 1, power + 1});
  }
  return values;
}

TEST(WideArithmeticTest, UnsignedDivisionMatchesTheCompilersOnTheEdges) {
  const auto values = EdgeValues();
  for (const uint64_t a : values) {
    for (const uint64_t b : values) {
      if (b == 0) continue;
      const UnsignedDivision d = DivideUnsigned(a, b);
      ASSERT_EQ(d.quotient, a / b) << a << " / " << b;
      ASSERT_EQ(d.remainder, a % b) << a << " % " << b;
    }
  }
}

TEST(WideArithmeticTest, DivisionMatchesTheCompilersOnRandomOperandsOfEveryWidth) {
  // The fixed seed gives the same operands on each run, so a failure can be repeated.
  std::mt19937_64 random(29);
  for (int i = 0; i < 200000; ++i) {
    // Operands of every bit length, so that both the 32-bit path and the
    // long division are met.
    const uint64_t a = random() >> (random() % 64);
    // A long shift can leave 0; the low bit set keeps the divisor valid.
    const uint64_t b = (random() >> (random() % 64)) | 1;
    const UnsignedDivision d = DivideUnsigned(a, b);
    ASSERT_EQ(d.quotient, a / b) << a << " / " << b;
    ASSERT_EQ(d.remainder, a % b) << a << " % " << b;
    const auto sa = static_cast<int64_t>(random());
    // Negative only when the shift count is 0, so the table in the next test matters for negative
    // divisors.
    const auto sb = static_cast<int64_t>(random() >> (random() % 64)) | 1;
    ASSERT_EQ(QuotientOf(sa, sb), sa / sb) << sa << " / " << sb;
    ASSERT_EQ(RemainderOf(sa, sb), sa % sb) << sa << " % " << sb;
  }
}

TEST(WideArithmeticTest, SignedDivisionTruncatesTowardZero) {
  struct Case {
    int64_t a, b;
  };
  // -7 / 2 divides 7 by 2 to get 3 and 1, then gives back -3 and -1. kMin has a magnitude of 2^63,
  // which only the unsigned type holds; kMin / -1 stays out because its quotient does not fit.
  const Case cases[] = {
      {7, 2},    {-7, 2},         {7, -2},          {-7, -2},      {kMin, 1},
      {kMin, 2}, {kMin, kMin},    {kMin + 1, kMin}, {kMin, 3},     {-1, kMin},
      {0, -5},   {INT64_MAX, -1}, {-86400, 7},      {-1, 1000000}, {5, kMin},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(QuotientOf(c.a, c.b), c.a / c.b) << c.a << " / " << c.b;
    EXPECT_EQ(RemainderOf(c.a, c.b), c.a % c.b) << c.a << " % " << c.b;
  }
}

TEST(WideArithmeticTest, ShiftsMatchTheCompilersForEveryCount) {
  const uint64_t patterns[] = {0,
                               1,
                               kMax,
                               0x8000000000000000,
                               0x0123456789ABCDEF,
                               0xFEDCBA9876543210,
                               0x00000000FFFFFFFF,
                               0xFFFFFFFF00000000};
  for (const uint64_t value : patterns) {
    for (unsigned bits = 0; bits < 64; ++bits) {
      ASSERT_EQ(ShiftLeft(value, bits), value << bits) << value << " << " << bits;
      ASSERT_EQ(ShiftRight(value, bits), value >> bits) << value << " >> " << bits;
      const auto signed_value = static_cast<int64_t>(value);
      // 0x8000000000000000 shifted by 4 must give 0xF800000000000000: the sign fills the four bits
      // that came in.
      ASSERT_EQ(ShiftRightSigned(signed_value, bits), signed_value >> bits)
          << signed_value << " >> " << bits;
    }
  }
}

}  // namespace
}  // namespace nameseek::runtime
