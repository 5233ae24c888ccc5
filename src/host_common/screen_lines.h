// The screen where there is no terminal or console to draw it on (cron,
// CI, a service), or only a terminal that cannot place its cursor
// ("dumb"): the cells
// are kept, and each screen line is given out once as a line of plain
// UTF-8 text, so that a run from a script still shows its banner, errors
// and questions.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host_common/host_screen.h"
#include "machine/cell.h"

namespace nameseek {

// A written row is given out when the cursor leaves it, when a scroll
// would move it, when the screen is cleared and at the end; trailing
// blanks are trimmed, controls shown as their glyphs. A row written again
// after it was given out is given out again. The empty rows between the
// rows given out are given out too, as empty lines, except the rows that
// standard output's lines took (on a console the stream writes among the
// screen's rows, from the screen cursor down); the rows above the first
// one after a clear, and those below the last, give nothing.
class ScreenLines final : public HostScreen {
 public:
  // `rings_bell`: the lines go to a terminal, which rings its bell at a BEL
  // among them.
  explicit ScreenLines(ScreenSize size, bool rings_bell = false);

  // The display operations of the machine, on the kept cells.
  void PutCells(int row, int col, std::span<const Cell> cells) override;
  void ScrollUp();
  void Clear();
  void SetCursor(CursorPos pos) override;
  // A BEL among the lines when they ring the bell; nothing otherwise.
  void RingBell() override;
  // A line of standard output has ended, on the row below the last one it
  // took (the cursor's row, for its first line after a screen operation).
  void StreamLineEnded();
  // Gives out what the cursor's row holds so far, without a line end, so
  // that a question is read before its answer is waited for. When the row
  // is given out, only what has been added to it follows.
  void ShowCursorRow();
  // Gives out every written row that has not been given out.
  void Finish() override;

  // The lines given out since the last call, each ended by "\n".
  std::string TakeLines();

  // As a host's screen: the colours are not kept, and every line given
  // out is final.
  void ScrollUp(uint8_t) override { ScrollUp(); }
  void Clear(uint8_t) override { Clear(); }
  bool SendsScrollAndClearAtOnce() const override { return true; }
  std::string TakeOutput() override { return TakeLines(); }

 private:
  // A row given out without its line end, and the text it had then.
  struct ShownRow {
    int row;
    std::string text;
  };

  Cell& At(int row, int col) {
    return cells_[static_cast<size_t>((row - 1) * size_.cols + col - 1)];
  }
  // Gives out the written rows other than `except` (0: all), top first.
  void EmitWrittenRows(int except);
  void EmitRow(int row);
  // The row's text, trailing blanks trimmed.
  std::string LineOf(int row);
  // Ends the line of a row shown without its line end.
  void EndShownRow();
  // The empty lines for the rows between the last row given out (or taken
  // by standard output) and `row`.
  void AddEmptyRowsBefore(int row);
  void NoteRowTaken(int row);

  ScreenSize size_;
  std::vector<Cell> cells_;
  std::vector<bool> written_;
  std::string lines_;
  bool rings_bell_;
  int cursor_row_;
  // The row standard output's next line takes.
  int stream_row_;
  // The lowest row given out or taken by standard output since the last
  // clear; nothing when there is none.
  std::optional<int> last_row_;
  std::optional<ShownRow> shown_;
};

}  // namespace nameseek
