// Modification times packed as DOS packs them.
#include "windows_host/from_linux_host/dos_time.h"

namespace nameseek {
namespace {

constexpr int kFirstYear = 1980;
constexpr int kLastYear = 2107;

constexpr DosDateTime kFirstMoment{(1 << 5) | 1, 0};
constexpr DosDateTime kLastMoment{((kLastYear - kFirstYear) << 9) | (12 << 5) | 31,
                                  (23 << 11) | (59 << 5) | 29};

}  // namespace

DosDateTime PackDosDateTime(int year, int month, int day, int hour, int minute, int second) {
  if (year < kFirstYear) return kFirstMoment;
  if (year > kLastYear) return kLastMoment;
  DosDateTime packed;
  packed.date = static_cast<uint16_t>(((year - kFirstYear) << 9) | (month << 5) | day);
  // A leap second (60) is kept within the two-second field's range.
  packed.time = static_cast<uint16_t>((hour << 11) | (minute << 5) | ((second > 59 ? 59 : second) / 2));
  return packed;
}

}  // namespace nameseek
