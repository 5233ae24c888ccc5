// Windows file times as a DOS directory entry keeps them: the packed date
// and time words, in local time, limited to the years DOS can hold.
#pragma once

#include <windows.h>

#include "host_common/dos_date_time.h"

namespace nameseek {

// The DOS date and time of `utc`, a file time, in time zone `zone`, or
// when null in the machine's own with the daylight saving rule that it had
// in the file's own year (as every Windows since Vista, and Wine, keep
// them). A time that Windows cannot convert is taken as the last DOS can
// hold.
DosDateTime DosDateTimeOfFileTime(FILETIME utc, const TIME_ZONE_INFORMATION* zone = nullptr);

}  // namespace nameseek
