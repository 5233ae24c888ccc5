// The BIOS tick count on Windows: the local time of day counted in ticks
// of the PC's timer since midnight, and the wait for a number of tick
// changes.
#pragma once

#include <cstdint>
#include <functional>

namespace nameseek {

// The local time of day now, in nanoseconds since midnight.
int64_t LocalTimeOfDayNanos();

// The tick count now.
uint32_t TickCountNow();

// Sleeps until the tick count has changed `changes` times; returns early,
// with false, as soon as `stop` says so (it is asked every few
// milliseconds).
bool SleepForTickChanges(int changes, const std::function<bool()>& stop);

}  // namespace nameseek
