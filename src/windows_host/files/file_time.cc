#include "windows_host/files/file_time.h"

#include <map>
#include <optional>

namespace nameseek {

namespace {

// The machine's time zone as it was in `year`: its bias and its daylight
// saving dates that year (a zone's rules have changed over the years, and
// Windows keeps each year's), or nothing when Windows cannot tell. Asked
// of Windows once a year and thread, since it reads the registry.
const TIME_ZONE_INFORMATION* MachineZoneIn(WORD year) {
  thread_local std::map<WORD, std::optional<TIME_ZONE_INFORMATION>> years;
  auto [it, added] = years.try_emplace(year);
  if (added) {
    TIME_ZONE_INFORMATION zone{};
    if (GetTimeZoneInformationForYear(year, nullptr, &zone)) it->second = zone;
  }
  return it->second ? &*it->second : nullptr;
}

// `universal` in local time by the rule that `zone` has, or by the
// machine's rule of the year (with the one of the year before or after
// where the local date falls in another year than the universal one).
bool ToLocal(const TIME_ZONE_INFORMATION* zone, const SYSTEMTIME& universal, SYSTEMTIME& local) {
  if (zone != nullptr) return SystemTimeToTzSpecificLocalTime(zone, &universal, &local) != 0;
  const TIME_ZONE_INFORMATION* rule = MachineZoneIn(universal.wYear);
  if (!SystemTimeToTzSpecificLocalTime(rule, &universal, &local)) return false;
  if (local.wYear == universal.wYear) return true;
  const TIME_ZONE_INFORMATION* local_rule = MachineZoneIn(local.wYear);
  return local_rule == nullptr || SystemTimeToTzSpecificLocalTime(local_rule, &universal, &local);
}

}  // namespace

DosDateTime DosDateTimeOfFileTime(FILETIME utc, const TIME_ZONE_INFORMATION* zone) {
  SYSTEMTIME universal;
  SYSTEMTIME local;
  if (!FileTimeToSystemTime(&utc, &universal) || !ToLocal(zone, universal, local)) {
    // Only times past the year 30827 fail.
    return PackDosDateTime(30827, 12, 31, 23, 59, 59);
  }
  return PackDosDateTime(local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute,
                         local.wSecond);
}

}  // namespace nameseek
