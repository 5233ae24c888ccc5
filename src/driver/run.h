// The whole run of the program on a machine: start-up checks, the command
// line, the banner and drive survey, the drive run loop and the completion
// report, and the normal end.
#pragma once

#include "driver/banner_texts.h"
#include "machine/machine.h"

namespace nameseek {

// Runs the program on `machine`, with the texts of its host `host`, and
// returns the exit status (0 for every end that the program makes).
int RunProgram(Machine& machine, const HostTexts& host = kLinuxTexts);

}  // namespace nameseek
