// The one clock of the Linux host for deadlines and time spent: monotonic,
// so a change of the wall clock moves no deadline.
#pragma once

#include <time.h>

#include <chrono>
#include <cstdint>

namespace nameseek {

// Nanoseconds on the monotonic clock since some fixed moment.
inline int64_t MonotonicNanos() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::chrono::nanoseconds(std::chrono::seconds(now.tv_sec)).count() + now.tv_nsec;
}

}  // namespace nameseek
