// What the terminal window shows, as the host has sent it: the cells that
// the screen drew and the text that standard output wrote among them, with
// the terminal's cursor. With it the window can be drawn again whole after
// a resize, and what stands beside a cell is known.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "machine/cell.h"

namespace nameseek {

// The attribute of the terminal's own colours: standard output's text, and
// the screen's normal text, which is drawn in them.
inline constexpr uint8_t kDefaultColours = 0x07;

class TerminalPicture {
 public:
  // A blank window of `size`, on a terminal whose margins behave as
  // `wraps_at_margin` and `holds_wrap` say (see TerminalControl).
  TerminalPicture(ScreenSize size, bool wraps_at_margin, bool holds_wrap);

  ScreenSize size() const { return size_; }
  // The cells of `row`, columns 1 to C; the right half of a wide character
  // is kWideTail.
  std::span<const Cell> Row(int row) const;
  const Cell& At(int row, int col) const { return Row(row)[static_cast<size_t>(col - 1)]; }

  // Stores `cell` at `row`, `col`; nothing happens outside the window. A
  // wide character of which one half is written over loses its other half.
  void Put(int row, int col, Cell cell);
  void ScrollUp(uint8_t attr);
  void Clear(uint8_t attr);

  // The terminal's cursor: where standard output's text goes on.
  CursorPos cursor() const { return cursor_; }
  void SetCursor(CursorPos pos);
  // Text that standard output wrote at the cursor in the terminal's own
  // colours: visible characters, and line ends (CR LF).
  void AddText(std::string_view utf8);

  // Takes the window's new size. The rows move up as far as needed to keep
  // the cursor's row in the window, the rows and columns beyond the new
  // size are lost, and new ones are blank. Returns how many rows moved up.
  int Resize(ScreenSize size);

 private:
  Cell& CellAt(int row, int col) { return cells_[Index(row, col)]; }
  size_t Index(int row, int col) const {
    return static_cast<size_t>((row - 1) * size_.cols + (col - 1));
  }
  void NewLine();
  void AddCharacter(char32_t ch);

  ScreenSize size_;
  bool wraps_at_margin_;
  bool holds_wrap_;
  std::vector<Cell> cells_;
  CursorPos cursor_;
  // The last column has been written and the terminal holds its wrap.
  bool wrap_held_ = false;
};

}  // namespace nameseek
