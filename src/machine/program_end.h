// The way every end of the program is reached: a ProgramEnd thrown from
// wherever the run stops (the usage screen, an error message, the break
// latch, a closed standard output) unwinds to the program's normal end.
#pragma once

namespace nameseek {

struct ProgramEnd {};

// Ends the run: unwinds to the normal end of the program.
[[noreturn]] inline void EndProgram() { throw ProgramEnd{}; }

}  // namespace nameseek
