#include "linux_host/tick_clock.h"

#include <cerrno>
#include <ctime>

namespace nameseek {

int64_t LocalTimeOfDayNanos() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  const int64_t seconds = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
  return seconds * kNanosPerSecond + now.tv_nsec;
}

bool SleepForTickChanges(int changes, const std::function<bool()>& stop) {
  // The wait is measured on the monotonic clock, so that a change of the
  // wall clock neither stretches nor cuts it.
  const int64_t wait = NanosUntilTickChanges(LocalTimeOfDayNanos(), changes);
  timespec deadline{};
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  const int64_t end = deadline.tv_sec * kNanosPerSecond + deadline.tv_nsec + wait;
  deadline.tv_sec = end / kNanosPerSecond;
  deadline.tv_nsec = end % kNanosPerSecond;
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    if (stop()) return false;
  }
  return true;
}

}  // namespace nameseek
