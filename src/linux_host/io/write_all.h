// Writes all of a byte string to a descriptor, or as much as it takes: the
// one write loop of the Linux host for the terminal and standard error.
#pragma once

#include <string_view>

namespace nameseek {

// Writes `bytes` to `fd`, again after an interruption, and gives up at the
// first failure or a write that takes nothing. Safe in a signal handler.
void WriteAll(int fd, std::string_view bytes);

}  // namespace nameseek
