// Host file times as DOS dates and times.
#include "linux_host/files/dos_time.h"

namespace nameseek {

DosDateTime DosDateTimeOf(time_t t) {
  struct tm local;
  if (localtime_r(&t, &local) == nullptr) {
    // Only a time far outside any calendar fails; its sign tells which end.
    return t < 0 ? kFirstDosMoment : kLastDosMoment;
  }
  return PackDosDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                         local.tm_min, local.tm_sec);
}

}  // namespace nameseek
