// One character cell of the text screen, and the screen's geometry.
#pragma once

#include <cstdint>

namespace nameseek {

// A cell holds one character and its attribute byte (bits 0-3 foreground,
// 4-6 background, 7 blink).
//
// `ch` is a Unicode scalar value. Codes 0 to 31 and 127 are kept as they
// are (the display shows their code page 437 glyphs); a byte that is not
// part of valid UTF-8 is kept as kRawByte + byte; the right half of a
// wide character is kWideTail.
struct Cell {
  char32_t ch = U' ';
  uint8_t attr = 0x07;

  friend bool operator==(const Cell&, const Cell&) = default;
};

inline constexpr char32_t kRawByte = 0xDC00;
inline constexpr char32_t kWideTail = 0xFFFFFFFF;

// Rows and columns, both counted from 1.
struct ScreenSize {
  int rows = 25;
  int cols = 80;
};

struct CursorPos {
  int row = 1;
  int col = 1;
  friend bool operator==(const CursorPos&, const CursorPos&) = default;
};

}  // namespace nameseek
