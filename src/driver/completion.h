// The completion report: how long the run took, as minutes and seconds,
// on the output stream, and the end of the program.
#pragma once

#include <cstdint>

#include "program/day_seconds.h"
#include "program/state.h"

namespace nameseek {

// Whole seconds from time of day `start` to time of day `now` (seconds
// since midnight), rounded half to even. A `now` before `start` is on the
// next day: the clock restarted at midnight.
int64_t ElapsedSeconds(DaySeconds start, DaySeconds now);

// Writes "Complete in " with the minutes in two characters, ":" and the
// two-character seconds to the output stream, in colours 7 on 0, and ends
// the program.
[[noreturn]] void ReportCompletion(Program& program);

}  // namespace nameseek
