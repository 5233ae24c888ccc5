// Host file times as DOS dates and times.
#include "linux_host/files/dos_time.h"

#include <pthread.h>

#include <mutex>

namespace nameseek {
namespace {

// localtime_r takes the C library's lock of the time-zone rules, which a
// fork does not release: a process forked while a read-ahead worker held
// it would wait for it for ever in its first localtime_r. The calls are
// kept out of every fork by a lock of our own that the fork takes first.
std::mutex time_zone_calls;

void BeforeFork() { time_zone_calls.lock(); }
void AfterFork() { time_zone_calls.unlock(); }

[[maybe_unused]] const int fork_guard = pthread_atfork(BeforeFork, AfterFork, AfterFork);

}  // namespace

DosDateTime DosDateTimeOf(time_t t) {
  struct tm local;
  bool converted;
  {
    const std::lock_guard<std::mutex> hold(time_zone_calls);
    converted = localtime_r(&t, &local) != nullptr;
  }
  if (!converted) {
    // Only a time far outside any calendar fails; its sign tells which end.
    return t < 0 ? kFirstDosMoment : kLastDosMoment;
  }
  return PackDosDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                         local.tm_min, local.tm_sec);
}

}  // namespace nameseek
