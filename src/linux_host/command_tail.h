// The command tail of the program segment prefix, as DOS would see it,
// made from the program's arguments.
#pragma once

#include <string>

namespace nameseek {

// The arguments after the program's name, each preceded by one blank:
// `nameseek "a b" c:` gives " a b c:". No arguments give the empty tail.
std::string CommandTailOf(int argc, const char* const* argv);

}  // namespace nameseek
