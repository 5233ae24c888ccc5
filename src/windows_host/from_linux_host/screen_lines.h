// The screen where there is no terminal to draw it on (cron, CI, a
// service): the cells are kept, and each screen line is given out once as
// a line of plain UTF-8 text, so that a run from a script still shows its
// banner, errors and questions.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "machine/cell.h"

namespace nameseek {

// A written row is given out when the cursor leaves it, when a scroll
// would move it, when the screen is cleared and at the end; trailing
// blanks are trimmed, controls shown as their glyphs. A row written again
// after it was given out is given out again. Rows never written give
// nothing.
class ScreenLines {
 public:
  explicit ScreenLines(ScreenSize size);

  // The display operations of the machine, on the kept cells.
  void PutCells(int row, int col, std::span<const Cell> cells);
  void ScrollUp();
  void Clear();
  void SetCursor(CursorPos pos);
  // Gives out every written row that has not been given out.
  void Finish();

  // The lines given out since the last call, each ended by "\n".
  std::string TakeLines();

 private:
  Cell& At(int row, int col) { return cells_[static_cast<size_t>((row - 1) * size_.cols + col - 1)]; }
  // Gives out the written rows other than `except` (0: all), top first.
  void EmitWrittenRows(int except);
  void EmitRow(int row);

  ScreenSize size_;
  std::vector<Cell> cells_;
  std::vector<bool> written_;
  std::string lines_;
};

}  // namespace nameseek
