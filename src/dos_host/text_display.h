// The text display of the PC as the DOS host writes it: the cells in the
// display memory of the active page (B800h, or B000h in mode 7), the
// cursor through INT 10h, the geometry from the BIOS data area.
#pragma once

#include <cstdint>
#include <span>

#include "machine/cell.h"

namespace nameseek::dos_host {

class TextDisplay {
 public:
  // Reads the mode, the page, the geometry, the cursor and its shape.
  void ReadStartState();

  ScreenSize size() const { return size_; }
  CursorPos start_cursor() const { return start_cursor_; }

  void PutCells(int row, int col, std::span<const Cell> cells);
  void ScrollUp(uint8_t attr);
  void Clear(uint8_t attr);
  void SetCursor(CursorPos pos);
  void HideCursor();
  void RestoreCursorShape();

 private:
  // The offset in display memory of the cell at `row`, `col` (from 1).
  uint32_t OffsetOf(int row, int col) const;

  ScreenSize size_;
  CursorPos start_cursor_;
  uint16_t segment_ = 0xB800;
  uint16_t page_offset_ = 0;
  uint8_t page_ = 0;
  uint16_t cursor_shape_ = 0x0607;
};

}  // namespace nameseek::dos_host
