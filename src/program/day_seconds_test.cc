#include "program/day_seconds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace nameseek {
namespace {

constexpr uint32_t kTicksPerDay = 0x1800B0;

// The time of day and the elapsed seconds as the program worked them out
// in floating point: the references that the integer forms must match.
float FloatTimeOfDay(uint32_t ticks) { return static_cast<float>(ticks * 0.05492549321979919); }

int64_t FloatElapsedSeconds(float start, float now) {
  double elapsed = double{now} - double{start};
  if (elapsed < 0) elapsed += 86400;
  return static_cast<int64_t>(std::nearbyint(elapsed));
}

// True when the floating-point elapsed time is a whole number and a half.
bool IsHalfSecondTie(float start, float now) {
  double elapsed = double{now} - double{start};
  if (elapsed < 0) elapsed += 86400;
  return elapsed - std::floor(elapsed) == 0.5;
}

TEST(DaySecondsTest, EveryTickOfTheDayIsTheFloatToTheBit) {
  for (uint32_t ticks = 0; ticks <= kTicksPerDay; ++ticks) {
    const float reference = FloatTimeOfDay(ticks);
    const DaySeconds exact = DaySeconds::OfTicks(ticks);
    ASSERT_EQ(double{exact}, double{reference}) << ticks;
    ASSERT_EQ(exact.units(), DaySeconds(reference).units()) << ticks;
  }
}

TEST(DaySecondsTest, TickCountsBeyondTheDayAreTheFloatToo) {
  std::mt19937 random(29);
  std::vector<uint32_t> ticks = {0xFFFFFFFF, 0x80000000, 0x7FFFFFFF, 0x1000000, 0xFFFFFF};
  for (int i = 0; i < 200000; ++i) ticks.push_back(static_cast<uint32_t>(random()));
  for (const uint32_t t : ticks) {
    ASSERT_EQ(double{DaySeconds::OfTicks(t)}, double{FloatTimeOfDay(t)}) << t;
  }
}

TEST(DaySecondsTest, FloatsOfTicksConvertExactly) {
  struct Case {
    float seconds;
    int64_t units;
  };
  for (const Case& c :
       {Case{0.0f, 0}, Case{0.5f, int64_t{1} << 27}, Case{86400.0f, int64_t{86400} << 28},
        Case{-2.5f, -(int64_t{5} << 27)}, Case{0.0625f, int64_t{1} << 24}}) {
    EXPECT_EQ(DaySeconds(c.seconds).units(), c.units) << c.seconds;
    EXPECT_EQ(double{DaySeconds(c.seconds)}, double{c.seconds}) << c.seconds;
  }
}

// Every tick of the day against a set of starts: the day's first ticks,
// the last before midnight (so that most runs wrap), where the float's
// precision changes, and some at random.
TEST(DaySecondsTest, ElapsedSecondsAreTheFloatFormulasForEveryEndTick) {
  std::vector<uint32_t> starts = {0,
                                  1,
                                  2,
                                  18,
                                  19,
                                  291,
                                  292,
                                  1193,
                                  2386,
                                  4772,
                                  1192,
                                  9545,
                                  19090,
                                  38180,
                                  76360,
                                  152720,
                                  305441,
                                  610882,
                                  1221764,
                                  kTicksPerDay / 2,
                                  kTicksPerDay - 1,
                                  kTicksPerDay - 182,
                                  kTicksPerDay};
  std::mt19937 random(1980);
  for (int i = 0; i < 8; ++i) starts.push_back(static_cast<uint32_t>(random() % kTicksPerDay));
  int ties = 0;
  int wraps = 0;
  for (const uint32_t start : starts) {
    const float start_float = FloatTimeOfDay(start);
    const DaySeconds start_exact = DaySeconds::OfTicks(start);
    for (uint32_t now = 0; now <= kTicksPerDay; ++now) {
      const float now_float = FloatTimeOfDay(now);
      const int64_t expected = FloatElapsedSeconds(start_float, now_float);
      ASSERT_EQ(ElapsedWholeSeconds(start_exact, DaySeconds::OfTicks(now)), expected)
          << start << " to " << now;
      ties += IsHalfSecondTie(start_float, now_float);
      wraps += now < start;
    }
  }
  // The table holds the cases that a formula gets wrong first.
  EXPECT_GT(ties, 100);
  EXPECT_GT(wraps, 1000000);
}

// Pairs at random over the whole range of the count, where the double's
// own rounding of the difference and of the day added to it shows.
TEST(DaySecondsTest, ElapsedSecondsAreTheFloatFormulasForAnyTwoCounts) {
  std::mt19937 random(2107);
  for (int i = 0; i < 1000000; ++i) {
    const auto start = static_cast<uint32_t>(random() >> (random() % 32));
    const auto now = static_cast<uint32_t>(random() >> (random() % 32));
    ASSERT_EQ(ElapsedWholeSeconds(DaySeconds::OfTicks(start), DaySeconds::OfTicks(now)),
              FloatElapsedSeconds(FloatTimeOfDay(start), FloatTimeOfDay(now)))
        << start << " to " << now;
  }
}

TEST(DaySecondsTest, TiesGoToTheEvenSecond) {
  struct Case {
    float start, now;
    int64_t seconds;
  };
  for (const Case& c :
       {Case{0.0f, 0.5f, 0}, Case{0.0f, 1.5f, 2}, Case{0.0f, 2.5f, 2}, Case{70000.5f, 70002.0f, 2},
        Case{86399.5f, 0.0f, 0}, Case{86399.5f, 1.0f, 2}, Case{10.0f, 9.5f, 86400}}) {
    EXPECT_EQ(ElapsedWholeSeconds(c.start, c.now), c.seconds) << c.start << " " << c.now;
    EXPECT_EQ(ElapsedWholeSeconds(c.start, c.now), FloatElapsedSeconds(c.start, c.now));
  }
}

}  // namespace
}  // namespace nameseek
