// The byte that the display memory holds for a cell's character: the PC's
// character set is code page 437, one byte a cell.
#pragma once

#include <cstdint>

namespace nameseek::dos_host {

// Codes 0 to 127 as they are (the display shows the glyphs of the control
// codes), a raw byte as the byte, a character of code page 437 given by
// its Unicode value (as the glyphs of the control codes are) as its code,
// and what the code page cannot show as "?".
uint8_t DisplayByteOf(char32_t ch);

}  // namespace nameseek::dos_host
