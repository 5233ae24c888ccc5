// Dates and times packed as DOS packs them.
#include "host_common/dos_date_time.h"

namespace nameseek {
namespace {

constexpr int kFirstYear = 1980;
constexpr int kLastYear = 2107;

}  // namespace

DosDateTime PackDosDateTime(int year, int month, int day, int hour, int minute, int second) {
  if (year < kFirstYear) return kFirstDosMoment;
  if (year > kLastYear) return kLastDosMoment;
  DosDateTime packed;
  packed.date = static_cast<uint16_t>(((year - kFirstYear) << 9) | (month << 5) | day);
  // A leap second (60) is kept within the two-second field's range.
  packed.time =
      static_cast<uint16_t>((hour << 11) | (minute << 5) | ((second > 59 ? 59 : second) / 2));
  return packed;
}

}  // namespace nameseek
