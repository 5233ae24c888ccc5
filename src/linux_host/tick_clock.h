// The BIOS tick count on the Linux host: the local time of day, and the wait
// for a number of tick changes (host_common/bios_ticks.h reckons the ticks).
#pragma once

#include <cstdint>
#include <functional>

#include "host_common/bios_ticks.h"

namespace nameseek {
// The local time of day now, in nanoseconds since midnight.
int64_t LocalTimeOfDayNanos();

// Sleeps until the tick count has changed `changes` times; returns early,
// with false, as soon as `stop` says so after a signal woke the sleep.
bool SleepForTickChanges(int changes, const std::function<bool()>& stop);

}  // namespace nameseek
