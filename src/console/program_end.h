// Start-up checks and the normal end of the program.
#pragma once

#include "console/console.h"
#include "machine/machine.h"

namespace nameseek {

// The DOS version check and the memory check. On a failure writes "No DOS
// 2.0+" or "Program too big" through function 09h, screen untouched, and
// returns false: the program then ends with exit status 0.
bool PassStartUpChecks(Machine& machine);

// The normal end, in its order: the tone finished, the stream closed, the
// cursor's start-up shape back, the machine's resources given back.
void NormalEnd(Console& console);

}  // namespace nameseek
