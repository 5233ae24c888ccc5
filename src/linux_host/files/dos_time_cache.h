// The DOS date and time of host times, converted once for a run of equal
// times: the files of a directory mostly share their modification time,
// and the conversion to local time is the dearest part of a file's details.
#pragma once

#include <ctime>

#include "linux_host/files/dos_time.h"

namespace nameseek {

class DosTimeCache {
 public:
  // DosDateTimeOf(t), from the last conversion when `t` is the same.
  DosDateTime Of(time_t t) {
    if (!known_ || t != time_) {
      when_ = DosDateTimeOf(t);
      time_ = t;
      known_ = true;
    }
    return when_;
  }

 private:
  bool known_ = false;
  time_t time_ = 0;
  DosDateTime when_;
};

}  // namespace nameseek
