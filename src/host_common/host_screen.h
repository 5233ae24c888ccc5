// The screen as a host draws it, whichever way it draws it: on a terminal
// with control sequences, on the Windows console, or as plain lines where
// the cursor cannot be placed. The host core holds one, turns the
// machine's display operations into calls on it and sends what it gives
// out.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "machine/cell.h"

namespace nameseek {

class HostScreen {
 public:
  virtual ~HostScreen() = default;

  // The display operations of the machine.
  virtual void PutCells(int row, int col, std::span<const Cell> cells) = 0;
  virtual void ScrollUp(uint8_t attr) = 0;
  virtual void Clear(uint8_t attr) = 0;
  virtual void SetCursor(CursorPos pos) = 0;
  // A screen that has no cursor of its own to show ignores these.
  virtual void HideCursor() {}
  virtual void ShowCursor() {}
  virtual void RingBell() = 0;
  // Gives out what is still held, at the end of the run.
  virtual void Finish() {}

  // True when what a scroll or a clear gives out is complete and goes out
  // at once; otherwise it waits for the next point that sends the screen.
  virtual bool SendsScrollAndClearAtOnce() const { return false; }
  // The bytes given out since the last call.
  virtual std::string TakeOutput() = 0;
};

}  // namespace nameseek
