/*
 * Draws the text screen straight into the visible window of a console screen buffer. The
 * constructor fixes the screen's size and notes the cursor's place and shape; each later call that
 * draws or places the cursor asks the console again where the window stands, then turns rows and
 * columns counted from 1 into buffer coordinates. PutCells and Clear build their cells in the same
 * scratch buffer, so calls on one object must not overlap.
 */
#include "windows_host/console/console_screen.h"

#include <algorithm>

#include "windows_host/console/console_cells.h"

namespace nameseek {
namespace {

// Coordinates are worked out as int and held to the range of SHORT, so a value too large stops at
// the limit instead of wrapping round to a negative one.
SHORT ToShort(int v) { return static_cast<SHORT>(std::clamp(v, -32768, 32767)); }

CHAR_INFO Blank(uint8_t attr) {
  CHAR_INFO blank{};
  blank.Char.UnicodeChar = L' ';
  blank.Attributes = attr;
  return blank;
}

}  // namespace

std::unique_ptr<ConsoleScreen> ConsoleScreen::Open() {
  HANDLE output =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (output == INVALID_HANDLE_VALUE) return nullptr;
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(output, &info)) {
    CloseHandle(output);
    return nullptr;
  }
  return std::make_unique<ConsoleScreen>(output, true);
}

ConsoleScreen::ConsoleScreen(HANDLE output, bool owned) : output_(output), owned_(owned) {
  // Zeroed so that a failed query still leaves a usable screen of one row and one column.
  CONSOLE_SCREEN_BUFFER_INFO info{};
  GetConsoleScreenBufferInfo(output_, &info);
  buffer_size_ = info.dwSize;
  origin_ = {info.srWindow.Left, info.srWindow.Top};
  // The window's edges are inclusive: Top 100 and Bottom 124 make 25 rows.
  size_ = {std::max(1, info.srWindow.Bottom - info.srWindow.Top + 1),
           std::max(1, info.srWindow.Right - info.srWindow.Left + 1)};
  // The cursor may stand outside the visible window; it is then taken to the nearest cell inside.
  start_cursor_ = {std::clamp(info.dwCursorPosition.Y - origin_.Y + 1, 1, size_.rows),
                   std::clamp(info.dwCursorPosition.X - origin_.X + 1, 1, size_.cols)};
  shape_known_ = GetConsoleCursorInfo(output_, &start_shape_) != 0;
}

ConsoleScreen::~ConsoleScreen() {
  if (owned_) CloseHandle(output_);
}

COORD ConsoleScreen::Origin() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  // Refreshes the buffer size too, which Area relies on, so Origin has to run first. When the
  // query fails, the last known values stand.
  if (GetConsoleScreenBufferInfo(output_, &info)) {
    buffer_size_ = info.dwSize;
    origin_ = {info.srWindow.Left, info.srWindow.Top};
  }
  return origin_;
}

SMALL_RECT ConsoleScreen::Area(COORD origin) const {
  SMALL_RECT area;
  area.Left = origin.X;
  area.Top = origin.Y;
  area.Right = ToShort(std::min(origin.X + size_.cols, static_cast<int>(buffer_size_.X)) - 1);
  area.Bottom = ToShort(std::min(origin.Y + size_.rows, static_cast<int>(buffer_size_.Y)) - 1);
  return area;
}

void ConsoleScreen::PutCells(int row, int col, std::span<const Cell> cells) {
  if (cells.empty()) return;
  const COORD origin = Origin();
  ConsoleCellsOf(cells, scratch_);
  SMALL_RECT target;
  target.Left = ToShort(origin.X + col - 1);
  target.Top = ToShort(origin.Y + row - 1);
  target.Right = ToShort(target.Left + static_cast<int>(scratch_.size()) - 1);
  target.Bottom = target.Top;
  const COORD from_size{ToShort(static_cast<int>(scratch_.size())), 1};
  WriteConsoleOutputW(output_, scratch_.data(), from_size, COORD{0, 0}, &target);
}

void ConsoleScreen::ScrollUp(uint8_t attr) {
  const SMALL_RECT area = Area(Origin());
  // With a single row there is nothing to move up, and blanking it is the whole scroll.
  if (area.Bottom <= area.Top) {
    Clear(attr);
    return;
  }
  // With the area on buffer rows 100 to 124, rows 101 to 124 move to 100 to 123 and row 124 gets
  // the fill. Passing the area as the clip rectangle keeps cells outside it untouched.
  SMALL_RECT moved = area;
  moved.Top = ToShort(area.Top + 1);
  const CHAR_INFO fill = Blank(attr);
  ScrollConsoleScreenBufferW(output_, &moved, &area, COORD{area.Left, area.Top}, &fill);
}

void ConsoleScreen::Clear(uint8_t attr) {
  const SMALL_RECT area = Area(Origin());
  const int cols = area.Right - area.Left + 1;
  if (cols <= 0) return;
  // A row a call: older consoles refuse a buffer of more than 64 KiB.
  scratch_.assign(static_cast<size_t>(cols), Blank(attr));
  for (SHORT row = area.Top; row <= area.Bottom; ++row) {
    SMALL_RECT line{area.Left, row, area.Right, row};
    WriteConsoleOutputW(output_, scratch_.data(), COORD{ToShort(cols), 1}, COORD{0, 0}, &line);
  }
}

void ConsoleScreen::SetCursor(CursorPos pos) {
  const COORD origin = Origin();
  SetConsoleCursorPosition(output_,
                           COORD{ToShort(origin.X + pos.col - 1), ToShort(origin.Y + pos.row - 1)});
}

void ConsoleScreen::HideCursor() {
  if (!shape_known_) return;
  // Size and visibility are set together, so the start-up size is kept and only the visibility
  // changes.
  CONSOLE_CURSOR_INFO hidden = start_shape_;
  hidden.bVisible = FALSE;
  SetConsoleCursorInfo(output_, &hidden);
}

void ConsoleScreen::ShowCursor() {
  if (shape_known_) SetConsoleCursorInfo(output_, &start_shape_);
}

}  // namespace nameseek
