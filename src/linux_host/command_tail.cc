/*
 * Appends each argument as it stands, so inner blanks stay and quotes aren't restored.
 */
#include "linux_host/command_tail.h"

namespace nameseek {

std::string CommandTailOf(int argc, const char* const* argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    tail.push_back(' ');
    tail.append(argv[i]);
  }
  return tail;
}

}  // namespace nameseek
