// What a build without exceptions keeps of a fault of the program's own
// code: where the hosts' exception carries its text past the run to the
// host's entry point, the DOS build keeps the text here for its own.
#pragma once

namespace nameseek {

// The text of the fault that ended the last run, taken (the next call
// answers null); null when the run ended without one.
const char* TakeProgramFault();

}  // namespace nameseek
