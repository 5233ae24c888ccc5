/*
 * Checks the reckoning between time of day and tick count on fixed times, without reading a clock
 * or sleeping. The wait checked last is the one SleepForTickChanges adds to its monotonic
 * deadline.
 */
#include "linux_host/tick_clock.h"

#include <gtest/gtest.h>

namespace nameseek {
namespace {

constexpr int64_t kSecond = kNanosPerSecond;

TEST(TickClock, TimeOfDayInTicks) {
  struct Case {
    int64_t nanos;
    uint32_t ticks;
  };
  const Case cases[] = {
      {0, 0},
      {kSecond - 1, 18},  // 18.2 ticks a second
      {kSecond, 18},
      {10 * kSecond, 182},            // 182.06
      {3600 * kSecond, 65543},        // 65543.4: an hour
      {12 * 3600 * kSecond, 786520},  // noon: 786520.02
      {kNanosPerDay - 1, 1573040},    // the BIOS count wraps after 1800B0h
  };
  for (const Case& c : cases) EXPECT_EQ(TicksOfTimeOfDay(c.nanos), c.ticks) << c.nanos;
}

TEST(TickClock, TicksStartWhereTheCountChanges) {
  // Starts at 1 because tick 0 has no earlier tick for the second check to land in.
  for (int64_t tick : {1, 2, 17, 18, 19, 65543, 1573040}) {
    EXPECT_EQ(TicksOfTimeOfDay(StartOfTick(tick)), tick);
    EXPECT_EQ(TicksOfTimeOfDay(StartOfTick(tick) - 1), tick - 1);
  }
}

TEST(TickClock, WaitReachesTheNthChange) {
  const int64_t period = StartOfTick(1001) - StartOfTick(1000);  // about 54.9 ms
  struct Case {
    int64_t now;
    int changes;
  };
  const Case cases[] = {
      {StartOfTick(1000), 8},  // just changed: eight whole periods
      {StartOfTick(1000) + period / 2, 8},
      {StartOfTick(1001) - 1, 8},  // one nanosecond before a change
      {StartOfTick(1000), 1},
  };
  for (const Case& c : cases) {
    // From one nanosecond before tick 1001 the count is still 1000, so eight changes end at tick
    // 1008: that nanosecond plus seven periods.
    const int64_t wait = NanosUntilTickChanges(c.now, c.changes);
    EXPECT_EQ(TicksOfTimeOfDay(c.now + wait),
              TicksOfTimeOfDay(c.now) + static_cast<uint32_t>(c.changes));
    // One nanosecond less falls one change short, so the wait is the shortest that suffices.
    EXPECT_EQ(TicksOfTimeOfDay(c.now + wait - 1),
              TicksOfTimeOfDay(c.now) + static_cast<uint32_t>(c.changes) - 1);
  }
  EXPECT_EQ(NanosUntilTickChanges(StartOfTick(5), 0), 0);
}

}  // namespace
}  // namespace nameseek
