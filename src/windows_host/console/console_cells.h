// The program's screen cells as the Windows console keeps them: a UTF-16
// character and the attribute byte, which is the console's own (the same
// bits of foreground, background and intensity as the PC's).
#pragma once

#include <windows.h>

#include <span>
#include <vector>

#include "machine/cell.h"

namespace nameseek {

// The console cells of `cells`, one for one. Codes 0 to 31 and 127 show
// their code page 437 glyphs, and controls that would act on a terminal
// (which a console may be drawn on) show a mark, so nothing from a name
// acts on the console. A wide character takes its cell and the one after
// it (the leading and trailing halves); a character beyond the 16 bits of
// a console cell shows U+FFFD.
void ConsoleCellsOf(std::span<const Cell> cells, std::vector<CHAR_INFO>& out);

}  // namespace nameseek
