// Modification times of the host's files as a DOS directory entry keeps
// them, in the local time zone.
#pragma once

#include <ctime>

#include "host_common/dos_date_time.h"

namespace nameseek {

// The DOS date and time of host time `t`, in the local time zone.
DosDateTime DosDateTimeOf(time_t t);

}  // namespace nameseek
