#include "windows_host/files/file_time.h"

namespace nameseek {

namespace {

// The machine's time zone with the rules of every year it knows (a zone's
// daylight saving dates have changed over the years); read once.
const DYNAMIC_TIME_ZONE_INFORMATION* MachineZone() {
  static const auto* const zone = [] {
    static DYNAMIC_TIME_ZONE_INFORMATION info{};
    return GetDynamicTimeZoneInformation(&info) == TIME_ZONE_ID_INVALID ? nullptr : &info;
  }();
  return zone;
}

// SystemTimeToTzSpecificLocalTimeEx, where Windows has it (Wine may not).
using ToLocalEx = BOOL(WINAPI*)(const DYNAMIC_TIME_ZONE_INFORMATION*, const SYSTEMTIME*,
                                SYSTEMTIME*);
ToLocalEx FindToLocalEx() {
  static const ToLocalEx found = [] {
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    FARPROC proc =
        kernel != nullptr ? GetProcAddress(kernel, "SystemTimeToTzSpecificLocalTimeEx") : nullptr;
    return reinterpret_cast<ToLocalEx>(reinterpret_cast<void*>(proc));
  }();
  return found;
}

bool ToLocal(const TIME_ZONE_INFORMATION* zone, const SYSTEMTIME& universal, SYSTEMTIME& local) {
  if (zone == nullptr && MachineZone() != nullptr && FindToLocalEx() != nullptr &&
      FindToLocalEx()(MachineZone(), &universal, &local)) {
    return true;
  }
  return SystemTimeToTzSpecificLocalTime(zone, &universal, &local) != 0;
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
