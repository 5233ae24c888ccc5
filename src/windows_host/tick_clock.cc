/*
 * Takes the system time, reduces it to nanoseconds since local midnight and has that counted in
 * ticks. The wait works out its length once from the same time of day, then sleeps in steps of at
 * most 5 ms, asking `stop` before each.
 */
#include "windows_host/tick_clock.h"

#include <windows.h>

#include <algorithm>
#include <chrono>

#include "host_common/bios_ticks.h"

namespace nameseek {
namespace {

constexpr int64_t kFileTimeUnitsPerDay = 864'000'000'000;
constexpr int64_t kNanosPerFileTimeUnit = 100;
constexpr DWORD kStopPollMs = 5;

}  // namespace

int64_t LocalTimeOfDayNanos() {
  FILETIME utc;
  GetSystemTimePreciseAsFileTime(&utc);
  FILETIME local;
  if (!FileTimeToLocalFileTime(&utc, &local)) local = utc;
  const int64_t units = (static_cast<int64_t>(local.dwHighDateTime) << 32) | local.dwLowDateTime;
  // The remainder is the time since midnight: 01:00 leaves 36000000000 units, or 3600 seconds in
  // nanoseconds.
  return (units % kFileTimeUnitsPerDay) * kNanosPerFileTimeUnit;
}

uint32_t TickCountNow() { return TicksOfTimeOfDay(LocalTimeOfDayNanos()); }

bool SleepForTickChanges(int changes, const std::function<bool()>& stop) {
  // The wait is measured on the monotonic clock, so that a change of the
  // wall clock neither stretches nor cuts it.
  using Clock = std::chrono::steady_clock;
  const auto end = Clock::now() +
                   std::chrono::nanoseconds(NanosUntilTickChanges(LocalTimeOfDayNanos(), changes));
  for (;;) {
    // Rounding down would turn the last part of a millisecond into 0 and end the wait before the
    // tick changes.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now());
    if (left.count() <= 0) return true;
    if (stop && stop()) return false;
    Sleep(static_cast<DWORD>(std::min<int64_t>(left.count(), kStopPollMs)));
  }
}

}  // namespace nameseek
