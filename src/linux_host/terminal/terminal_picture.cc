/*
 * Models the terminal's window as one array of cells, row after row, with a cursor. Cells placed
 * by position go through Put and leave the cursor alone; streamed text goes through AddText, which
 * decodes it and moves the cursor, wrapping and scrolling as the two margin flags say. A wrap
 * still pending after the last column is carried in wrap_held_ to the next character, unless a
 * line end, Clear, SetCursor or Resize drops it.
 */
#include "linux_host/terminal/terminal_picture.h"

#include <algorithm>

#include "code_page/code_page.h"

namespace nameseek {

TerminalPicture::TerminalPicture(ScreenSize size, bool wraps_at_margin, bool holds_wrap)
    : size_(size),
      wraps_at_margin_(wraps_at_margin),
      holds_wrap_(holds_wrap),
      cells_(static_cast<size_t>(size.rows * size.cols), Cell{U' ', kDefaultColours}),
      cursor_{size.rows, 1} {}

std::span<const Cell> TerminalPicture::Row(int row) const {
  return std::span<const Cell>(cells_).subspan(Index(row, 1), static_cast<size_t>(size_.cols));
}

void TerminalPicture::Put(int row, int col, Cell cell) {
  if (row < 1 || row > size_.rows || col < 1 || col > size_.cols) return;
  const Cell blank{U' ', cell.attr};
  // Because this blanks a tail to the right, a wide character has to be stored before its tail;
  // the other order would wipe the tail.
  if (col < size_.cols && CellAt(row, col + 1).ch == kWideTail) CellAt(row, col + 1) = blank;
  // A tail being stored belongs to the character on its left, so that one is kept.
  if (cell.ch != kWideTail && col > 1 && CellAt(row, col).ch == kWideTail)
    CellAt(row, col - 1) = blank;
  CellAt(row, col) = cell;
}

void TerminalPicture::ScrollUp(uint8_t attr) {
  std::move(cells_.begin() + size_.cols, cells_.end(), cells_.begin());
  std::fill(cells_.end() - size_.cols, cells_.end(), Cell{U' ', attr});
}

void TerminalPicture::Clear(uint8_t attr) {
  std::fill(cells_.begin(), cells_.end(), Cell{U' ', attr});
  cursor_ = {1, 1};
  wrap_held_ = false;
}

void TerminalPicture::SetCursor(CursorPos pos) {
  cursor_ = {std::clamp(pos.row, 1, size_.rows), std::clamp(pos.col, 1, size_.cols)};
  wrap_held_ = false;
}

void TerminalPicture::AddText(std::string_view utf8) {
  for (size_t pos = 0; pos < utf8.size();) {
    const char32_t ch = DecodeCharacter(utf8, pos);
    if (ch == U'\r') {
      cursor_.col = 1;
      wrap_held_ = false;
    } else if (ch == U'\n') {
      wrap_held_ = false;
      NewLine();
    } else {
      AddCharacter(ch);
    }
  }
}

void TerminalPicture::NewLine() {
  if (cursor_.row < size_.rows) {
    ++cursor_.row;
  } else {
    // On the bottom row the cells move and the cursor stays.
    ScrollUp(kDefaultColours);
  }
}

void TerminalPicture::AddCharacter(char32_t ch) {
  const int width = CellWidth(ch);
  if (width == 0) return;  // the terminal puts it on the character before
  // With 80 columns, a wide character at column 80 would end at 81, so it wraps whole and is never
  // split.
  if (wrap_held_ || cursor_.col + width - 1 > size_.cols) {
    if (wraps_at_margin_) {
      cursor_.col = 1;
      NewLine();
    } else {
      cursor_.col = std::max(1, size_.cols - width + 1);
    }
    wrap_held_ = false;
  }
  Put(cursor_.row, cursor_.col, Cell{ch, kDefaultColours});
  if (width == 2 && cursor_.col < size_.cols)
    Put(cursor_.row, cursor_.col + 1, Cell{kWideTail, kDefaultColours});
  if (cursor_.col + width <= size_.cols) {
    cursor_.col += width;
  } else if (wraps_at_margin_ && !holds_wrap_) {
    cursor_.col = 1;
    NewLine();
  } else {
    // The cursor stays put: a held wrap happens only when another character comes, and without
    // wrapping that character overwrites the margin.
    wrap_held_ = wraps_at_margin_;
  }
}

int TerminalPicture::Resize(ScreenSize size) {
  // From 25 rows to 16 with the cursor on row 20, the shift is 4: old row 5 becomes row 1.
  const int shift = std::max(0, cursor_.row - size.rows);
  std::vector<Cell> cells(static_cast<size_t>(size.rows * size.cols), Cell{U' ', kDefaultColours});
  const int cols = std::min(size.cols, size_.cols);
  for (int row = 1; row <= size.rows && row + shift <= size_.rows; ++row) {
    std::span<const Cell> from = Row(row + shift);
    Cell* to = &cells[static_cast<size_t>((row - 1) * size.cols)];
    std::copy_n(from.begin(), cols, to);
    // A wide character cut at the new right edge loses its left half too.
    if (cols < size_.cols && from[static_cast<size_t>(cols)].ch == kWideTail) {
      to[cols - 1] = Cell{U' ', to[cols - 1].attr};
    }
  }
  // Replaced only after the copy, since Row() reads the old cells by the old size_.
  cells_ = std::move(cells);
  size_ = size;
  cursor_ = {std::clamp(cursor_.row - shift, 1, size.rows), std::min(cursor_.col, size.cols)};
  wrap_held_ = false;
  return shift;
}

}  // namespace nameseek
