// The global state as the run starts: attribute letters, the directory
// table, the start time, the banner texts, the CD-ROM drive name, the
// output row counter and the drive table.
#pragma once

#include <cstdint>

#include "driver/banner_texts.h"
#include "program/day_seconds.h"
#include "program/state.h"

namespace nameseek {

// Seconds since midnight at BIOS tick count `ticks`, in single precision.
DaySeconds TimeOfDay(uint32_t ticks);

// Fills `state` in start-up order; the start time is the time of day at
// tick count `ticks`, the texts of the host those of `host`.
void SetStartUpState(State& state, uint32_t ticks, const HostTexts& host = kLinuxTexts);

}  // namespace nameseek
