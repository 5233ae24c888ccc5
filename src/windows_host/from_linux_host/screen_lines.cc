/*
 * Keeps a grid of cells and turns its rows into text. PutCells stores cells and marks their row;
 * cursor moves, scrolls, clears and the finish send marked rows through EmitRow into lines_, which
 * TakeLines hands over and empties.
 */
#include "windows_host/from_linux_host/screen_lines.h"

#include <algorithm>

#include "windows_host/from_linux_host/terminal_text.h"
#include "machine/code_page.h"

namespace nameseek {

// Rows count from 1, so slot 0 of written_ stays unused and 0 can mean "no exception" in
// EmitWrittenRows.
ScreenLines::ScreenLines(ScreenSize size)
    : size_(size),
      cells_(static_cast<size_t>(size.rows * size.cols)),
      written_(static_cast<size_t>(size.rows + 1), false) {}

void ScreenLines::PutCells(int row, int col, std::span<const Cell> cells) {
  if (row < 1 || row > size_.rows) return;
  for (const Cell& cell : cells) {
    if (col < 1 || col > size_.cols) break;
    At(row, col++) = cell;
  }
  written_[static_cast<size_t>(row)] = true;
}

void ScreenLines::ScrollUp() {
  // Must come before the move: it also clears the marks, which would otherwise stand for the wrong
  // rows.
  EmitWrittenRows(0);
  std::move(cells_.begin() + size_.cols, cells_.end(), cells_.begin());
  std::fill(cells_.end() - size_.cols, cells_.end(), Cell{});
}

void ScreenLines::Clear() {
  EmitWrittenRows(0);
  std::fill(cells_.begin(), cells_.end(), Cell{});
}

void ScreenLines::SetCursor(CursorPos pos) { EmitWrittenRows(pos.row); }

void ScreenLines::Finish() { EmitWrittenRows(0); }

std::string ScreenLines::TakeLines() {
  std::string out = std::move(lines_);
  lines_.clear();
  return out;
}

void ScreenLines::EmitWrittenRows(int except) {
  for (int row = 1; row <= size_.rows; ++row) {
    if (row != except && written_[static_cast<size_t>(row)]) EmitRow(row);
  }
}

void ScreenLines::EmitRow(int row) {
  std::string line;
  for (int col = 1; col <= size_.cols; ++col) {
    const char32_t ch = At(row, col).ch;
    if (ch != kWideTail) AppendUtf8(line, VisibleGlyph(ch));
  }
  // For a row of blanks the search gives npos, and npos + 1 wraps to 0, so the whole line is
  // erased and an empty one goes out.
  line.erase(line.find_last_not_of(' ') + 1);
  lines_.append(line);
  lines_.push_back('\n');
  written_[static_cast<size_t>(row)] = false;
}

}  // namespace nameseek
