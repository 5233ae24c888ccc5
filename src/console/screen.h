// The text screen: the program's own cursor and colour, the fit rule,
// line wrapping with its pending-wrap state, scrolling, clearing and
// positioning, stored on the machine's display.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "machine/cell.h"
#include "machine/machine.h"

namespace nameseek {

class Screen {
 public:
  // Takes the geometry and the cursor of the display at start-up; the text
  // attribute is 7.
  explicit Screen(Machine& machine);

  // Text attribute := (bg AND 7) * 16 + (fg AND 15), plus 128 when fg >= 16.
  void SetColours(int foreground, int background);
  // Every cell a blank in the text attribute; cursor to row 1, column 1.
  void Clear();
  // Moves the cursor; an omitted row or column keeps the current one.
  void Position(std::optional<int> row, std::optional<int> col);
  // The cursor's row (R in the pending-wrap state).
  int CursorRow() const;
  // Writes `text` at the cursor. A pending break ends the program first.
  // One cell per character; a wide character takes two.
  void Write(std::string_view text);
  // Ends the screen line.
  void EndLine();

  uint8_t attribute() const { return attribute_; }
  CursorPos cursor() const { return cursor_; }
  bool pending_wrap() const { return pending_wrap_; }
  ScreenSize size() const { return size_; }

 private:
  void ScrollUp();
  void SyncCursor();

  Machine& machine_;
  ScreenSize size_;
  CursorPos cursor_;
  bool pending_wrap_ = false;
  uint8_t attribute_ = 0x07;
};

}  // namespace nameseek
