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

// A text takes one cell per character, two for a wide character; a
// zero-width character (a combining mark, a joiner) takes none and is not
// stored, since a cell holds one character. Codes 0 to 31 and 127 have no
// control meaning here: they are stored as they are and show their glyphs.
//
// The pending-wrap state: a write has filled the bottom-right cell and the
// scroll that makes room for more is owed until something more is written
// or the line is ended. The cursor then reads as column 1 of the last row,
// where the display's own cursor stands.
//
// A display whose geometry changes during the run (a resized terminal
// window) gives the screen its new geometry at the next screen operation,
// with the cursor where the display has moved it.
class Screen {
 public:
  // Takes the geometry and the cursor of the display at start-up; the text
  // attribute is 7.
  explicit Screen(Machine& machine);

  // Text attribute := (bg AND 7) * 16 + (fg AND 15), plus 128 when fg >= 16.
  void SetColours(int foreground, int background);
  // Every cell a blank in the text attribute; cursor to row 1, column 1.
  void Clear();
  // Moves the cursor; an omitted row or column keeps the current one (in
  // the pending-wrap state: the last row, column 1). A row or column beyond
  // the screen is taken to its nearest edge. Any owed scroll is dropped.
  void Position(std::optional<int> row, std::optional<int> col);
  // The cursor's row (R in the pending-wrap state).
  int CursorRow();
  // Writes `text` at the cursor. A pending break ends the program first,
  // the waiting keys discarded and nothing written. A text that would run
  // past the right edge but fits on a line of its own starts a fresh line;
  // a longer one wraps from where the cursor is. A wide character that
  // would straddle the right edge leaves a blank there and wraps.
  void Write(std::string_view text);
  // Ends the screen line: the owed scroll first, then column 1 of the next
  // row, scrolling on the last row.
  void EndLine();

  uint8_t attribute() const { return attribute_; }
  // The cursor; in the pending-wrap state, column 1 of the last row.
  CursorPos cursor() const { return cursor_; }
  bool pending_wrap() const { return pending_wrap_; }
  ScreenSize size() const { return size_; }

 private:
  struct CellRun;

  void ScrollUp();
  void SyncCursor();
  // Takes a change of the display's geometry.
  void FollowDisplay();
  void ActOnBreak();
  void MakeOwedScroll();
  void NewLine();
  void StepPastRightEdge(bool more_follows, CellRun& run);

  Machine& machine_;
  ScreenSize size_;
  CursorPos cursor_;
  bool pending_wrap_ = false;
  uint8_t attribute_ = 0x07;
};

}  // namespace nameseek
