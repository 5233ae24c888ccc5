// The BIOS tick count: the time of day counted in ticks of the PC's timer,
// 1193180/65536 (about 18.2) a second since midnight, and the wait for a
// number of tick changes, as every host reckons them from its clock.
#pragma once

#include <cstdint>

namespace nameseek {

inline constexpr int64_t kNanosPerSecond = 1'000'000'000;
inline constexpr int64_t kTimerHz = 1'193'180;
inline constexpr int64_t kTimerDivisor = 65'536;
inline constexpr int64_t kNanosPerDay = 86'400 * kNanosPerSecond;

// The ticks of the time of day `nanos_since_midnight` (whole ticks passed).
uint32_t TicksOfTimeOfDay(int64_t nanos_since_midnight);

// The time of day at which tick `tick` begins.
int64_t StartOfTick(int64_t tick);

// How long from `nanos_since_midnight` until the tick count has changed
// `changes` times.
int64_t NanosUntilTickChanges(int64_t nanos_since_midnight, int changes);

}  // namespace nameseek
