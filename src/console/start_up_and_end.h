// Start-up checks, the setting up of the console, and the normal end of
// the program.
#pragma once

#include <cstdint>

#include "console/console.h"
#include "machine/machine.h"

namespace nameseek {

// The smallest memory block, in paragraphs, that the program runs in.
inline constexpr uint16_t kRequiredParagraphs = 6499;

// The DOS version check and the memory check, on a REG block of their own.
// On a failure writes "No DOS 2.0+" or "Program too big" through function
// 09h, without a line end and with the screen untouched, and returns false:
// the program then ends with exit status 0.
bool PassStartUpChecks(Machine& machine);

// Sets up the console once the checks have passed: the hardware cursor is
// hidden until the normal end.
void SetUpConsole(Console& console);

// The normal end, in its order: the tone finished, the stream closed, the
// cursor's start-up shape back, the machine's resources given back.
void NormalEnd(Console& console);

}  // namespace nameseek
