// The command tail of the program segment prefix, as DOS would see it,
// made from the Windows command line.
#pragma once

#include <string>
#include <string_view>

namespace nameseek {

// The command line after the program's name, in UTF-8, with its blanks
// and tabs as typed (DOS hands the tail over unparsed). The program's
// name ends at the first blank or tab, or, when it begins with a double
// quote, at the next double quote. In the tail, double quotes group as
// the C runtime's rule has them and are dropped: n backslashes before a
// quote stand for n/2 backslashes, and an odd n makes the quote itself a
// character of the tail; backslashes before anything else stay as typed.
// `nameseek "win" d:\temp` gives " win d:\temp".
std::string CommandTailOf(std::wstring_view command_line);

}  // namespace nameseek
