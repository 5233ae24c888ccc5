/*
 * Compares the tick count with the system's local time, and checks both ways a wait can end: by
 * the ticks and by `stop`.
 */
#include "windows_host/tick_clock.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace nameseek {
namespace {

// About 18.2 ticks a second.
constexpr double kTicksPerSecond = 1193180.0 / 65536.0;

TEST(TickClock, TicksCountTheLocalTimeOfDay) {
  SYSTEMTIME local;
  GetLocalTime(&local);
  const double seconds =
      local.wHour * 3600.0 + local.wMinute * 60 + local.wSecond + local.wMilliseconds / 1000.0;
  // In the day's last ten seconds the count could restart between the two readings.
  if (seconds > 86'390) GTEST_SKIP() << "too near midnight";
  const double ticks = TickCountNow();
  // Within a second of the clock: the same time, counted in ticks.
  EXPECT_NEAR(ticks, seconds * kTicksPerSecond, kTicksPerSecond);
}

TEST(TickClock, TheWaitLastsUntilTheTickHasChanged) {
  const uint32_t before = TickCountNow();
  EXPECT_TRUE(SleepForTickChanges(2, nullptr));
  const uint32_t after = TickCountNow();
  if (after < before) GTEST_SKIP() << "midnight passed";
  EXPECT_GE(after - before, 2u);
}

TEST(TickClock, AStopEndsTheWait) {
  int asked = 0;
  // 1000 changes would take about 55 seconds, so the second question ends the wait.
  EXPECT_FALSE(SleepForTickChanges(1000, [&asked] { return ++asked == 2; }));
  EXPECT_EQ(asked, 2);
}

}  // namespace
}  // namespace nameseek
