#include "host_common/bios_ticks.h"

namespace nameseek {

uint32_t TicksOfTimeOfDay(int64_t nanos_since_midnight) {
  const int64_t seconds = nanos_since_midnight / kNanosPerSecond;
  const int64_t nanos = nanos_since_midnight % kNanosPerSecond;
  // Whole seconds are counted exactly; only the fraction is rounded down,
  // and the sum is rounded down as a whole: the same as one exact division.
  const int64_t timer_counts = seconds * kTimerHz + nanos * kTimerHz / kNanosPerSecond;
  return static_cast<uint32_t>(timer_counts / kTimerDivisor);
}

int64_t StartOfTick(int64_t tick) {
  // The first nanosecond at which tick * 65536 timer counts have passed.
  const __int128 counts = static_cast<__int128>(tick) * kTimerDivisor;
  return static_cast<int64_t>((counts * kNanosPerSecond + kTimerHz - 1) / kTimerHz);
}

int64_t NanosUntilTickChanges(int64_t nanos_since_midnight, int changes) {
  if (changes <= 0) return 0;
  const int64_t tick = TicksOfTimeOfDay(nanos_since_midnight);
  return StartOfTick(tick + changes) - nanos_since_midnight;
}

}  // namespace nameseek
