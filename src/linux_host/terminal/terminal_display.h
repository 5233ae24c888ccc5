// The screen drawn on a terminal: each display operation of the machine
// (cells, scroll, clear, cursor) turned into the terminal's control
// sequences, collected so that one screen operation goes out in one write,
// ending with the terminal's cursor on the screen cursor. What the window
// shows is kept, so that a resized window is drawn again whole.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "host_common/host_screen.h"
#include "linux_host/terminal/terminal_control.h"
#include "linux_host/terminal/terminal_picture.h"
#include "machine/cell.h"

namespace nameseek {

// The terminal colour (ANSI order: 0 black, 1 red, 2 green, 3 yellow,
// 4 blue, 5 magenta, 6 cyan, 7 white, 8 to 15 bright) of PC colour
// `pc_colour` (0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta,
// 6 brown, 7 light grey, 8 dark grey ... 14 yellow, 15 white).
int TerminalColourOf(int pc_colour);

class TerminalDisplay final : public HostScreen {
 public:
  // Draws a screen of `size` with `control`, which must outlive it.
  TerminalDisplay(const TerminalControl& control, ScreenSize size);

  // The screen cursor before the screen first sets it: where the
  // terminal's cursor stood at the start. Nothing is sent.
  void SetStartCursor(CursorPos pos);

  // Draws `cells` on `row` from `col` on, each as its visible glyph in
  // the colours of its attribute (attribute 07h, normal text, in the
  // terminal's own colours); the right half of a wide character is
  // covered by the character itself. Cells outside the window are left out.
  void PutCells(int row, int col, std::span<const Cell> cells) override;
  // A real scroll of the terminal; the new bottom row blank in `attr`.
  void ScrollUp(uint8_t attr) override;
  // Every cell a blank in `attr`.
  void Clear(uint8_t attr) override;
  // Puts the terminal's cursor on the screen cursor `pos`.
  void SetCursor(CursorPos pos) override;
  void HideCursor() override;
  void ShowCursor() override;
  void RingBell() override;

  // Text that standard output has written to the same terminal (as the
  // terminal filter gave it out), for what the window shows.
  void AddStreamText(std::string_view text);
  // Takes the window's new size and draws what it shows again, whole:
  // rows move up as far as the terminal's cursor needs to stay in the
  // window. The screen cursor moves with its row.
  void Resize(ScreenSize size);
  ScreenSize size() const { return size_; }
  // The screen cursor as the screen last set it, moved with a resize.
  std::optional<CursorPos> screen_cursor() const { return cursor_; }

  // The bytes of the operations since the last call (none when nothing
  // happened). After drawing they end with the cursor on the screen
  // cursor, and always in the terminal's default colours, so that what
  // standard output writes in between goes on from the screen cursor in
  // the terminal's own colours. Showing or hiding the cursor and the bell
  // leave the cursor where it is.
  std::string TakeOutput() override;
  // The bytes that give the terminal back: default colours, cursor shown.
  std::string Restoration() const;

 private:
  void SetRendition(uint8_t attr);
  void MoveTo(int row, int col);
  // Sends `cells`, already in the picture, on `row` from `col` on.
  void DrawCells(int row, int col, std::span<const Cell> cells);
  // Writes one glyph that takes columns `first_col` to `last_col` of `row`.
  void WriteGlyph(int row, int first_col, int last_col, char32_t glyph);
  // The bottom-right cell of a terminal that wraps at once and cannot turn
  // its margins off: the glyph goes one cell to the left, and the cell
  // before it is inserted in front of it. Left as it is on a terminal that
  // cannot insert.
  void InsertIntoBottomRight(int first_col, char32_t glyph);
  void PaintBlankRow(int row, uint8_t attr);
  void Redraw();

  const TerminalControl& control_;
  ScreenSize size_;
  TerminalPicture picture_;
  // The screen cursor, once the screen has set it.
  std::optional<CursorPos> cursor_;
  std::string out_;
  // The rendition the terminal has now; nothing when it is the default.
  std::optional<uint8_t> rendition_;
  // Cells, a scroll or a clear have moved the terminal's cursor since the
  // screen last set it.
  bool drawn_ = false;
  // Where the terminal's cursor is known to stand; nothing when unknown.
  std::optional<CursorPos> at_;
};

}  // namespace nameseek
