// The drive run loop: the announcement of the search, then every flagged
// drive in order, each skipped, asked about or walked, and at the end the
// completion report.
#pragma once

#include "program/state.h"

namespace nameseek {

// Announces the search, settles the drives to search, finds the CD-ROM
// drive and walks each flagged drive; ends the program with the completion
// line.
[[noreturn]] void RunDrives(Program& program);

}  // namespace nameseek
