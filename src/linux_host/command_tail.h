// The command tail of the program segment prefix, as DOS would see it,
// made from the program's arguments.
#pragma once

#include <string>
#include <string_view>

namespace nameseek {

// The arguments after the program's name, each preceded by one blank:
// `nameseek "a b" c:` gives " a b c:". No arguments give the empty tail.
std::string CommandTailOf(int argc, const char* const* argv);

// The first word of command tail `tail` (words are parted by blanks),
// upper-cased: the text the program searches for, as it will read it.
std::string SearchTextOf(std::string_view tail);

}  // namespace nameseek
