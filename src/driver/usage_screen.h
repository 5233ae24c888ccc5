// The usage screen, shown when the command line gives no search text.
#pragma once

#include <array>
#include <string_view>

#include "console/screen.h"

namespace nameseek {

// Rows 2 to 11 of the usage screen.
inline constexpr std::array<std::string_view, 10> kUsageLines = {
    "usage: nameseek text x:",
    "",
    "text - characters of file name to search for.  These characters",
    "       may be anywhere in the file name or extension.  For example:",
    "       WIN will find every file and directory with WIN in the name,",
    "       including LOTTOWIN.XLS, WINA20.386, WINWORD, and every file",
    "       under a matching directory name",
    "",
    "x:   - optional drive name to limit the search to just the named",
    "       drive.  The default is all local drives starting with drive C:",
};

// Clears `screen`, writes the usage lines from row 2 on in the colours in
// force, and ends the program.
[[noreturn]] void ShowUsageScreen(Screen& screen);

}  // namespace nameseek
