/*
 * Turns a UTC file time into packed DOS date and time words, going through calendar fields in UTC
 * and then in the local time of `zone`.
 */
#include "windows_host/file_time.h"

namespace nameseek {

DosDateTime DosDateTimeOfFileTime(FILETIME utc, const TIME_ZONE_INFORMATION* zone) {
  SYSTEMTIME universal;
  SYSTEMTIME local;
  if (!FileTimeToSystemTime(&utc, &universal) ||
      !SystemTimeToTzSpecificLocalTime(zone, &universal, &local)) {
    // Only times past the year 30827 fail.
    return PackDosDateTime(30827, 12, 31, 23, 59, 59);
  }
  return PackDosDateTime(local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute,
                         local.wSecond);
}

}  // namespace nameseek
