// The control sequences of the terminal the screen is drawn on, read from
// terminfo where it knows the terminal, and ANSI (ECMA-48) sequences for
// whatever terminfo lacks or when it does not know the terminal at all.
#pragma once

#include <memory>
#include <string>

namespace nameseek {

class TerminalControl {
 public:
  // The ANSI sequences.
  TerminalControl();
  virtual ~TerminalControl() = default;

  // Puts the cursor on `row`, `col` (both counted from 1).
  virtual std::string MoveTo(int row, int col) const;
  // Sets the foreground or background to terminal colour `colour`
  // (0 black, 1 red, 2 green, 3 yellow, 4 blue, 5 magenta, 6 cyan,
  // 7 white, 8 to 15 their bright forms), below `colours`.
  virtual std::string Foreground(int colour) const;
  virtual std::string Background(int colour) const;
  // Inserts `count` blank cells at the cursor, pushing the rest of the row
  // to the right; empty when the terminal cannot.
  virtual std::string InsertBlanks(int count) const;

  std::string hide_cursor = "\x1b[?25l";
  std::string show_cursor = "\x1b[?25h";
  // Back to the terminal's default colours and no attributes.
  std::string reset = "\x1b[0m";
  std::string bold = "\x1b[1m";
  std::string blink = "\x1b[5m";
  // Clears the screen and puts the cursor in the top left corner.
  std::string clear = "\x1b[H\x1b[2J";
  // On the bottom row: scrolls the screen up one line.
  std::string scroll_up = "\n";
  std::string erase_to_line_end = "\x1b[K";
  std::string ring_bell = "\a";
  // Turn automatic margins off and on (empty when the terminal cannot).
  std::string margins_off = "\x1b[?7l";
  std::string margins_on = "\x1b[?7h";
  // Insert mode on and off, for a terminal that inserts only that way
  // (empty when it has no insert mode).
  std::string insert_mode_on;
  std::string insert_mode_off;
  // Asks for the cursor position; the answer is "ESC [ row ; col R".
  std::string query_cursor = "\x1b[6n";

  // How many colours Foreground and Background can set (0: none).
  int colours = 16;
  // Clearing and scrolling fill with the current background colour.
  bool erases_in_background = true;
  // Writing the last column moves the cursor to the next line...
  bool wraps_at_margin = true;
  // ...but only when the next character comes (the "xenl" glitch).
  bool holds_wrap = true;
  // The cursor can be put anywhere; false for a terminal that can only
  // write lines, like "dumb".
  bool places_cursor = true;
};

// The control of the terminal open on `fd`, of type TERM: from terminfo
// when it knows the type, else the ANSI sequences.
std::unique_ptr<TerminalControl> LoadTerminalControl(int fd);
// The same for terminal type `type`.
std::unique_ptr<TerminalControl> LoadTerminalControl(int fd, const char* type);

}  // namespace nameseek
