// The screen on the Windows console: the visible window of the console's
// screen buffer is the text screen, its cells written with their attribute
// bytes, its cursor the console's cursor (hidden for the run, given back
// at the end).
#pragma once

#include <windows.h>

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "host_common/host_screen.h"
#include "machine/cell.h"

namespace nameseek {

// The console is written at once, at each operation: it gives out no
// bytes for the host to send.
class ConsoleScreen final : public HostScreen {
 public:
  // The console of the process, when it has one (CONOUT$ opens and
  // answers); null otherwise.
  static std::unique_ptr<ConsoleScreen> Open();
  // Takes `output`, a console screen buffer that answers, as the screen.
  explicit ConsoleScreen(HANDLE output, bool owned);
  ~ConsoleScreen() override;
  ConsoleScreen(const ConsoleScreen&) = delete;
  ConsoleScreen& operator=(const ConsoleScreen&) = delete;

  // The visible window's size and the cursor in it, at start-up.
  ScreenSize Size() const { return size_; }
  CursorPos StartCursor() const { return start_cursor_; }

  // The display operations of the machine. Row 1 is the top row of the
  // window as it stands at the time: when the console has moved its
  // window to follow standard output, the screen moves with it, as a
  // PC's screen scrolls under the text DOS writes.
  void PutCells(int row, int col, std::span<const Cell> cells) override;
  void ScrollUp(uint8_t attr) override;
  void Clear(uint8_t attr) override;
  void SetCursor(CursorPos pos) override;
  void HideCursor() override;
  // Gives the cursor back its start-up shape.
  void ShowCursor() override;
  // The console's beep is the speaker's, which the host sounds itself.
  void RingBell() override {}
  std::string TakeOutput() override { return {}; }

  HANDLE handle() const { return output_; }
  // The cursor's shape at start-up, when the console told it.
  const CONSOLE_CURSOR_INFO* start_shape() const { return shape_known_ ? &start_shape_ : nullptr; }

 private:
  // The window's top left cell in the buffer.
  COORD Origin();
  // The screen's rows and columns in the buffer, from `origin`, cut to the
  // buffer.
  SMALL_RECT Area(COORD origin) const;

  HANDLE output_;
  bool owned_;
  ScreenSize size_;
  CursorPos start_cursor_;
  COORD buffer_size_{};
  COORD origin_{};
  CONSOLE_CURSOR_INFO start_shape_{};
  bool shape_known_ = false;
  std::vector<CHAR_INFO> scratch_;
};

}  // namespace nameseek
