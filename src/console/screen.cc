#include "console/screen.h"

#include <algorithm>
#include <vector>

#include "code_page/code_page.h"
#include "machine/program_end.h"

namespace nameseek {
namespace {

constexpr int kBlinkFromForeground = 16;
constexpr uint8_t kBlinkBit = 0x80;

// One character of a text with the cells it takes.
struct Character {
  char32_t ch;
  int width;
};

// The characters of `text` that take cells; zero-width ones are dropped.
std::vector<Character> CharactersOf(std::string_view text) {
  std::vector<Character> out;
  out.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) {
    const char32_t ch = DecodeCharacter(text, pos);
    const int width = CellWidth(ch);
    if (width > 0) out.push_back({ch, width});
  }
  return out;
}

int CellsOf(const std::vector<Character>& chars) {
  int cells = 0;
  for (const Character& c : chars) cells += c.width;
  return cells;
}

ScreenSize Sane(ScreenSize size) { return {std::max(size.rows, 1), std::max(size.cols, 1)}; }

CursorPos Within(CursorPos pos, ScreenSize size) {
  return {std::clamp(pos.row, 1, size.rows), std::clamp(pos.col, 1, size.cols)};
}

}  // namespace

// The cells written on one row since the last flush, stored with one
// PutCells call.
struct Screen::CellRun {
  int row = 0;
  int col = 0;
  std::vector<Cell> cells;

  void Add(CursorPos at, Cell cell) {
    if (cells.empty()) row = at.row, col = at.col;
    cells.push_back(cell);
  }
  void Flush(Machine& machine) {
    if (cells.empty()) return;
    machine.PutCells(row, col, cells);
    cells.clear();
  }
};

Screen::Screen(Machine& machine)
    : machine_(machine),
      size_(Sane(machine.DisplaySize())),
      cursor_(Within(machine.StartCursor(), size_)) {}

void Screen::SetColours(int foreground, int background) {
  int attribute = (background & 7) * 16 + (foreground & 15);
  if (foreground >= kBlinkFromForeground) attribute |= kBlinkBit;
  attribute_ = static_cast<uint8_t>(attribute);
}

void Screen::Clear() {
  FollowDisplay();
  machine_.ClearDisplay(attribute_);
  pending_wrap_ = false;
  cursor_ = {1, 1};
  SyncCursor();
}

void Screen::Position(std::optional<int> row, std::optional<int> col) {
  FollowDisplay();
  pending_wrap_ = false;
  cursor_ = Within({row.value_or(cursor_.row), col.value_or(cursor_.col)}, size_);
  SyncCursor();
}

int Screen::CursorRow() {
  FollowDisplay();
  return cursor_.row;
}

void Screen::Write(std::string_view text) {
  ActOnBreak();
  if (text.empty()) return;
  FollowDisplay();
  const std::vector<Character> chars = CharactersOf(text);
  const int cells = CellsOf(chars);
  if (!pending_wrap_ && cursor_.col + cells - 1 > size_.cols && cells <= size_.cols) NewLine();

  CellRun run;
  for (size_t i = 0; i < chars.size(); ++i) {
    if (pending_wrap_) {
      run.Flush(machine_);
      MakeOwedScroll();
    }
    const Character& c = chars[i];
    if (cursor_.col + c.width - 1 > size_.cols && cursor_.col > 1) {
      // A wide character is never split over two rows.
      for (int col = cursor_.col; col <= size_.cols; ++col) {
        run.Add({cursor_.row, col}, Cell{U' ', attribute_});
      }
      StepPastRightEdge(/*more_follows=*/true, run);
    }
    run.Add(cursor_, Cell{c.ch, attribute_});
    // Only on a screen narrower than the character does its tail not fit.
    if (c.width == 2 && cursor_.col < size_.cols) {
      run.Add({cursor_.row, cursor_.col + 1}, Cell{kWideTail, attribute_});
    }
    cursor_.col += c.width;
    if (cursor_.col > size_.cols) StepPastRightEdge(i + 1 < chars.size(), run);
  }
  run.Flush(machine_);
  SyncCursor();
}

void Screen::EndLine() {
  FollowDisplay();
  NewLine();
  SyncCursor();
}

void Screen::ScrollUp() { machine_.ScrollUp(attribute_); }

void Screen::SyncCursor() { machine_.SetCursor(cursor_); }

void Screen::FollowDisplay() {
  const std::optional<DisplayChange> change = machine_.TakeDisplayChange();
  if (!change) return;
  size_ = Sane(change->size);
  cursor_ = Within(change->cursor, size_);
  // The scroll was owed only because the last row was full: on a row that
  // is no longer the last, the text goes on in the next row instead.
  if (pending_wrap_ && cursor_.row < size_.rows) {
    pending_wrap_ = false;
    cursor_ = {cursor_.row + 1, 1};
  }
}

void Screen::ActOnBreak() {
  if (!machine_.BreakLatched()) return;
  machine_.ClearBreak();
  machine_.DiscardKeys();
  EndProgram();
}

void Screen::MakeOwedScroll() {
  ScrollUp();
  pending_wrap_ = false;
  cursor_ = {size_.rows, 1};
}

void Screen::NewLine() {
  if (pending_wrap_) MakeOwedScroll();
  cursor_.col = 1;
  if (cursor_.row < size_.rows) {
    ++cursor_.row;
  } else {
    ScrollUp();
  }
}

// The column has passed the right edge. Below the last row the text goes
// on in the next row; on the last row it scrolls at once when more
// follows, and otherwise owes the scroll.
void Screen::StepPastRightEdge(bool more_follows, CellRun& run) {
  run.Flush(machine_);
  cursor_.col = 1;
  if (cursor_.row < size_.rows) {
    ++cursor_.row;
  } else if (more_follows) {
    ScrollUp();
  } else {
    pending_wrap_ = true;
  }
}

}  // namespace nameseek
