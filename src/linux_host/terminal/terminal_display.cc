#include "linux_host/terminal/terminal_display.h"

#include <algorithm>
#include <vector>

#include "code_page/code_page.h"
#include "host_common/terminal_text.h"

namespace nameseek {
namespace {

constexpr uint8_t kBlinkBit = 0x80;
constexpr int kBrightBit = 8;

int Foreground(uint8_t attr) { return attr & 0x0F; }
int Background(uint8_t attr) { return (attr >> 4) & 0x07; }

}  // namespace

int TerminalColourOf(int pc_colour) {
  // PC colours have blue in bit 0 and red in bit 2; ANSI colours the
  // other way round. Green and brightness keep their bits.
  const int blue = pc_colour & 1;
  const int red = (pc_colour >> 2) & 1;
  return (pc_colour & 0b1010) | (blue << 2) | red;
}

TerminalDisplay::TerminalDisplay(const TerminalControl& control, ScreenSize size)
    : control_(control), size_(size), picture_(size, control.wraps_at_margin, control.holds_wrap) {}

void TerminalDisplay::SetStartCursor(CursorPos pos) {
  cursor_ = CursorPos{std::clamp(pos.row, 1, size_.rows), std::clamp(pos.col, 1, size_.cols)};
  picture_.SetCursor(*cursor_);
}

void TerminalDisplay::PutCells(int row, int col, std::span<const Cell> cells) {
  if (row < 1 || row > size_.rows || col < 1 || col > size_.cols) return;
  drawn_ = true;
  cells = cells.first(std::min(cells.size(), static_cast<size_t>(size_.cols - col + 1)));
  for (size_t i = 0; i < cells.size(); ++i) picture_.Put(row, col + static_cast<int>(i), cells[i]);
  DrawCells(row, col, cells);
}

void TerminalDisplay::DrawCells(int row, int col, std::span<const Cell> cells) {
  MoveTo(row, col);
  for (size_t i = 0; i < cells.size(); ++i, ++col) {
    const Cell& cell = cells[i];
    if (cell.ch == kWideTail) continue;  // the wide character before it covers it
    if (col > size_.cols) break;
    SetRendition(cell.attr);
    const char32_t glyph = VisibleGlyph(cell.ch);
    const bool wide = CellWidth(glyph) == 2 && col < size_.cols;
    WriteGlyph(row, col, wide ? col + 1 : col, glyph);
    // Where the terminal's idea of a character's width differs from ours,
    // the next cell still lands where it belongs.
    if (wide && i + 2 < cells.size()) MoveTo(row, col + 2);
  }
}

void TerminalDisplay::WriteGlyph(int row, int first_col, int last_col, char32_t glyph) {
  // Writing the bottom-right cell of a terminal that wraps at once would
  // scroll it: margins are turned off for that one cell; where the
  // terminal cannot, the glyph is inserted there; where it cannot either,
  // the cell is left as it is.
  const bool would_scroll = row == size_.rows && last_col == size_.cols &&
                            control_.wraps_at_margin && !control_.holds_wrap;
  if (would_scroll && control_.margins_off.empty()) {
    InsertIntoBottomRight(first_col, glyph);
    at_.reset();
    return;
  }
  if (would_scroll) out_ += control_.margins_off;
  AppendUtf8(out_, glyph);
  if (would_scroll) out_ += control_.margins_on;
  // After the last column the terminal's cursor is in a state of its own.
  if (at_ && at_->row == row && first_col == last_col && last_col == at_->col &&
      last_col < size_.cols) {
    at_->col = last_col + 1;
  } else {
    at_.reset();
  }
}

void TerminalDisplay::InsertIntoBottomRight(int first_col, char32_t glyph) {
  const int row = size_.rows;
  if (first_col <= 1) return;
  int before = first_col - 1;
  if (before > 1 && picture_.At(row, before).ch == kWideTail) --before;
  const Cell previous = picture_.At(row, before);
  const std::string insert = control_.InsertBlanks(first_col - before);
  if (insert.empty() && control_.insert_mode_on.empty()) return;
  MoveTo(row, before);
  AppendUtf8(out_, glyph);
  at_.reset();
  // The cell before it goes back in front of it, pushing it into the corner.
  MoveTo(row, before);
  SetRendition(previous.attr);
  out_ += insert.empty() ? control_.insert_mode_on : insert;
  AppendUtf8(out_, VisibleGlyph(previous.ch));
  if (insert.empty()) out_ += control_.insert_mode_off;
}

void TerminalDisplay::ScrollUp(uint8_t attr) {
  drawn_ = true;
  picture_.ScrollUp(attr);
  SetRendition(attr);
  MoveTo(size_.rows, 1);
  out_ += control_.scroll_up;
  at_.reset();
  MoveTo(size_.rows, 1);
  PaintBlankRow(size_.rows, attr);
}

void TerminalDisplay::Clear(uint8_t attr) {
  drawn_ = true;
  picture_.Clear(attr);
  SetRendition(attr);
  out_ += control_.clear;
  at_.reset();
  if (!control_.erases_in_background) {
    for (int row = 1; row <= size_.rows; ++row) PaintBlankRow(row, attr);
  }
}

void TerminalDisplay::PaintBlankRow(int row, uint8_t attr) {
  if (control_.erases_in_background) {
    MoveTo(row, 1);
    out_ += control_.erase_to_line_end;
    return;
  }
  const std::vector<Cell> blanks(static_cast<size_t>(size_.cols), Cell{U' ', attr});
  DrawCells(row, 1, blanks);
}

void TerminalDisplay::SetCursor(CursorPos pos) {
  cursor_ = CursorPos{std::clamp(pos.row, 1, size_.rows), std::clamp(pos.col, 1, size_.cols)};
  MoveTo(cursor_->row, cursor_->col);
  drawn_ = false;
}

void TerminalDisplay::HideCursor() { out_ += control_.hide_cursor; }

void TerminalDisplay::ShowCursor() { out_ += control_.show_cursor; }

void TerminalDisplay::RingBell() { out_ += control_.ring_bell; }

void TerminalDisplay::AddStreamText(std::string_view text) { picture_.AddText(text); }

void TerminalDisplay::Resize(ScreenSize size) {
  const int moved_up = picture_.Resize(size);
  size_ = size;
  if (cursor_) {
    cursor_ = CursorPos{std::clamp(cursor_->row - moved_up, 1, size_.rows),
                        std::clamp(cursor_->col, 1, size_.cols)};
  }
  Redraw();
}

void TerminalDisplay::Redraw() {
  out_ += control_.reset;
  rendition_.reset();
  out_ += control_.clear;
  at_.reset();
  const Cell blank{U' ', kDefaultColours};
  for (int row = 1; row <= size_.rows; ++row) {
    std::span<const Cell> cells = picture_.Row(row);
    size_t end = cells.size();
    while (end > 0 && cells[end - 1] == blank) --end;
    if (end > 0) DrawCells(row, 1, cells.first(end));
  }
  // Standard output goes on where it stood.
  MoveTo(picture_.cursor().row, picture_.cursor().col);
}

std::string TerminalDisplay::TakeOutput() {
  if (out_.empty()) return {};
  if (drawn_ && cursor_) MoveTo(cursor_->row, cursor_->col);
  drawn_ = false;
  if (rendition_) {
    out_ += control_.reset;
    rendition_.reset();
  }
  // What others write to the terminal from here on moves its cursor.
  if (at_) picture_.SetCursor(*at_);
  at_.reset();
  std::string out = std::move(out_);
  out_.clear();
  return out;
}

std::string TerminalDisplay::Restoration() const { return control_.reset + control_.show_cursor; }

void TerminalDisplay::MoveTo(int row, int col) {
  if (at_ == CursorPos{row, col}) return;
  out_ += control_.MoveTo(row, col);
  at_ = CursorPos{row, col};
}

void TerminalDisplay::SetRendition(uint8_t attr) {
  // Normal text is the console's own: the terminal's default colours, as
  // standard output's text has them.
  if (attr == kDefaultColours) {
    if (rendition_) out_ += control_.reset;
    rendition_.reset();
    return;
  }
  if (rendition_ == attr) return;
  rendition_ = attr;
  out_ += control_.reset;
  int foreground = TerminalColourOf(Foreground(attr));
  const int background = TerminalColourOf(Background(attr));
  // With only eight colours, the bright ones are the eight in bold.
  if (foreground >= kBrightBit && control_.colours < 16) {
    out_ += control_.bold;
    foreground -= kBrightBit;
  }
  if (attr & kBlinkBit) out_ += control_.blink;
  if (control_.colours >= 8) {
    out_ += control_.Foreground(foreground);
    out_ += control_.Background(background);
  }
}

}  // namespace nameseek
