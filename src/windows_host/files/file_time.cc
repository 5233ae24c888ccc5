#include "windows_host/files/file_time.h"

#include <atomic>
#include <optional>

namespace nameseek {

namespace {

// The years whose rules are kept once asked: every year a file of today
// can have, and more. A year outside them is asked of Windows each time.
constexpr WORD kFirstKeptYear = 1900;
constexpr WORD kLastKeptYear = 2299;

// One year's rule, shared by every thread. Nothing here has a destructor
// and nothing is kept per thread: the read-ahead's threads may still be
// converting times while the run ends, and a thread-local object with a
// destructor is freed out of order when a thread of the MinGW runtime
// ends (its storage goes before its destructor runs), which faulted.
struct KeptRule {
  enum State : int { kUnknown, kFilling, kKnown, kNone };
  std::atomic<int> state{kUnknown};
  TIME_ZONE_INFORMATION zone{};
};
KeptRule g_kept[kLastKeptYear - kFirstKeptYear + 1];

std::optional<TIME_ZONE_INFORMATION> AskWindows(WORD year) {
  TIME_ZONE_INFORMATION zone{};
  if (!GetTimeZoneInformationForYear(year, nullptr, &zone)) return std::nullopt;
  return zone;
}

// The machine's time zone as it was in `year`: its bias and its daylight
// saving dates that year (a zone's rules have changed over the years, and
// Windows keeps each year's), or nothing when Windows cannot tell. Asked
// of Windows once a year, since it reads the registry: the first thread
// to ask keeps the answer; one that asks meanwhile asks for itself.
std::optional<TIME_ZONE_INFORMATION> MachineZoneIn(WORD year) {
  if (year < kFirstKeptYear || year > kLastKeptYear) return AskWindows(year);
  KeptRule& kept = g_kept[year - kFirstKeptYear];
  int state = kept.state.load(std::memory_order_acquire);
  if (state == KeptRule::kKnown) return kept.zone;
  if (state == KeptRule::kNone) return std::nullopt;
  const std::optional<TIME_ZONE_INFORMATION> zone = AskWindows(year);
  state = KeptRule::kUnknown;
  if (kept.state.compare_exchange_strong(state, KeptRule::kFilling, std::memory_order_acquire)) {
    if (zone) kept.zone = *zone;
    kept.state.store(zone ? KeptRule::kKnown : KeptRule::kNone, std::memory_order_release);
  }
  return zone;
}

bool ToLocalBy(const std::optional<TIME_ZONE_INFORMATION>& rule, const SYSTEMTIME& universal,
               SYSTEMTIME& local) {
  return SystemTimeToTzSpecificLocalTime(rule ? &*rule : nullptr, &universal, &local) != 0;
}

// `universal` in local time by the rule that `zone` has, or by the
// machine's rule of the year (with the one of the year before or after
// where the local date falls in another year than the universal one).
bool ToLocal(const TIME_ZONE_INFORMATION* zone, const SYSTEMTIME& universal, SYSTEMTIME& local) {
  if (zone != nullptr) return SystemTimeToTzSpecificLocalTime(zone, &universal, &local) != 0;
  if (!ToLocalBy(MachineZoneIn(universal.wYear), universal, local)) return false;
  if (local.wYear == universal.wYear) return true;
  const std::optional<TIME_ZONE_INFORMATION> local_rule = MachineZoneIn(local.wYear);
  return !local_rule || ToLocalBy(local_rule, universal, local);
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
