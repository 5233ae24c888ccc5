/*
 * Keeps a grid of cells with a written mark per row and turns marked rows into text in lines_,
 * which TakeLines hands over. Scrolls and clears first emit the rows they would move or wipe, and
 * SetCursor emits those other than the cursor's own. last_row_ and stream_row_ track how far down
 * output has reached, so that gaps become empty lines, while shown_ remembers a row still lacking
 * its line end.
 */
#include "host_common/screen_lines.h"

#include <algorithm>

#include "code_page/code_page.h"
#include "host_common/terminal_text.h"

namespace nameseek {

// Rows count from 1, so written_ has one extra slot and index 0 stays unused.
ScreenLines::ScreenLines(ScreenSize size, bool rings_bell)
    : size_(size),
      cells_(static_cast<size_t>(size.rows * size.cols)),
      written_(static_cast<size_t>(size.rows + 1), false),
      rings_bell_(rings_bell),
      cursor_row_(size.rows),
      stream_row_(size.rows) {}

void ScreenLines::PutCells(int row, int col, std::span<const Cell> cells) {
  if (row < 1 || row > size_.rows) return;
  for (const Cell& cell : cells) {
    if (col < 1 || col > size_.cols) break;
    At(row, col++) = cell;
  }
  written_[static_cast<size_t>(row)] = true;
}

// Rows are emitted before the cells move, while their numbers still match. The row counters then
// go up with the text: a last row of 7 becomes 6.
void ScreenLines::ScrollUp() {
  EmitWrittenRows(0);
  std::move(cells_.begin() + size_.cols, cells_.end(), cells_.begin());
  std::fill(cells_.end() - size_.cols, cells_.end(), Cell{});
  if (last_row_) --*last_row_;
  stream_row_ = std::max(1, stream_row_ - 1);
}

void ScreenLines::Clear() {
  EmitWrittenRows(0);
  EndShownRow();
  std::fill(cells_.begin(), cells_.end(), Cell{});
  last_row_.reset();
}

void ScreenLines::SetCursor(CursorPos pos) {
  EmitWrittenRows(pos.row);
  cursor_row_ = std::clamp(pos.row, 1, size_.rows);
  stream_row_ = cursor_row_;
}

void ScreenLines::RingBell() {
  if (rings_bell_) lines_.push_back('\a');
}

void ScreenLines::StreamLineEnded() {
  NoteRowTaken(stream_row_);
  stream_row_ = std::min(stream_row_ + 1, size_.rows);
}

void ScreenLines::ShowCursorRow() {
  const int row = cursor_row_;
  if (!written_[static_cast<size_t>(row)]) return;
  const std::string text = LineOf(row);
  if (shown_ && shown_->row == row && text.starts_with(shown_->text)) {
    lines_.append(text, shown_->text.size());
    shown_->text = text;
    return;
  }
  EndShownRow();
  AddEmptyRowsBefore(row);
  lines_.append(text);
  // written_ stays set, so EmitRow still comes to this row later and adds the rest and the line
  // end.
  shown_ = ShownRow{row, text};
  NoteRowTaken(row);
}

void ScreenLines::Finish() {
  EmitWrittenRows(0);
  EndShownRow();
}

std::string ScreenLines::TakeLines() {
  std::string out = std::move(lines_);
  // A moved-from string holds unspecified text, so it is emptied explicitly.
  lines_.clear();
  return out;
}

void ScreenLines::EmitWrittenRows(int except) {
  for (int row = 1; row <= size_.rows; ++row) {
    if (row != except && written_[static_cast<size_t>(row)]) EmitRow(row);
  }
}

void ScreenLines::EmitRow(int row) {
  const std::string line = LineOf(row);
  written_[static_cast<size_t>(row)] = false;
  if (shown_ && shown_->row == row && line.starts_with(shown_->text)) {
    lines_.append(line, shown_->text.size());
    lines_.push_back('\n');
    shown_.reset();
    return;
  }
  EndShownRow();
  AddEmptyRowsBefore(row);
  lines_.append(line);
  lines_.push_back('\n');
  NoteRowTaken(row);
}

std::string ScreenLines::LineOf(int row) {
  std::string line;
  for (int col = 1; col <= size_.cols; ++col) {
    const char32_t ch = At(row, col).ch;
    if (ch != kWideTail) AppendUtf8(line, VisibleGlyph(ch));
  }
  // On an all-blank row the search returns npos, and npos + 1 wraps to 0, so the whole line is
  // erased.
  line.erase(line.find_last_not_of(' ') + 1);
  return line;
}

void ScreenLines::EndShownRow() {
  if (!shown_) return;
  lines_.push_back('\n');
  shown_.reset();
}

void ScreenLines::AddEmptyRowsBefore(int row) {
  if (last_row_ && row > *last_row_ + 1)
    lines_.append(static_cast<size_t>(row - *last_row_ - 1), '\n');
}

// Emitting an upper row again does not move the mark back: with 3 noted, row 1 leaves it at 3.
void ScreenLines::NoteRowTaken(int row) { last_row_ = std::max(last_row_.value_or(row), row); }

}  // namespace nameseek
