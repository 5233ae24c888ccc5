// The banner: the output stream opened on "cons:", the screen cleared in
// light grey on black, the program's name, author and version on row 1 and
// the contact address on row 2.
#pragma once

#include "program/state.h"

namespace nameseek {

// Opens the output stream, sets colours 7 on 0, clears the screen and
// writes the two banner rows; the cursor is left at row 3, column 1.
void ShowBanner(Program& program);

}  // namespace nameseek
