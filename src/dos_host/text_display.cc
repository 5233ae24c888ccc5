/*
 * Writes cells straight into display memory with far copies and fills, and leaves the cursor to
 * the BIOS. ReadStartState has to run first: it stores the segment, page offset and size from
 * which addresses are worked out, and the cursor shape to be put back later. Rows and columns
 * count from 1 here but from 0 in the BIOS, and a position must lie within the screen.
 */
#include "dos_host/text_display.h"

#include <algorithm>

#include "dos_host/display_bytes.h"
#include "dos_host/far_memory.h"
#include "dos_host/real_mode.h"
#include "machine/regs.h"

namespace nameseek::dos_host {
namespace {

constexpr uint8_t kVideoVector = 0x10;
constexpr uint8_t kSetCursorShape = 0x01;
constexpr uint8_t kSetCursorPosition = 0x02;
constexpr uint8_t kReadCursor = 0x03;
constexpr uint8_t kReadVideoMode = 0x0F;
// The shape that shows no cursor: its start line with bit 5 set.
constexpr uint16_t kNoCursor = 0x2000;
constexpr uint8_t kMonochromeMode = 7;
constexpr uint16_t kColourMemory = 0xB800;
constexpr uint16_t kMonochromeMemory = 0xB000;
// The BIOS data area: the offset of the active page in display memory,
// and the rows of the screen less one (0 on a BIOS that keeps no count).
constexpr uint16_t kBiosData = 0x0040;
constexpr uint16_t kPageOffsetAt = 0x004E;
constexpr uint16_t kLastRowAt = 0x0084;
// The widest row the host writes in one piece.
constexpr int kWidestRow = 132;

template <typename T>
T ReadBiosData(uint16_t offset) {
  T value{};
  const FarPtr to = FarPtrOf(&value);
  FarCopy(to.segment, to.offset, kBiosData, offset, sizeof value);
  return value;
}

// The function number goes into AH and AL stays as passed. `regs` is a copy, so the caller's
// registers keep their values and the results are in the returned ones.
Regs VideoCall(uint8_t function, Regs regs = {}) {
  regs.ax = static_cast<uint16_t>(function << 8 | LowByte(regs.ax));
  DosInterrupt(kVideoVector, &regs);
  return regs;
}

// The character is the low byte and so comes first in memory: 'A' (41h) with attribute 07h makes
// 0741h.
uint16_t CellWord(uint8_t byte, uint8_t attr) { return static_cast<uint16_t>(attr << 8 | byte); }

}  // namespace

void TextDisplay::ReadStartState() {
  const Regs mode = VideoCall(kReadVideoMode);
  page_ = HighByte(mode.bx);
  segment_ = LowByte(mode.ax) == kMonochromeMode ? kMonochromeMemory : kColourMemory;
  size_.cols = std::max(1, static_cast<int>(HighByte(mode.ax)));
  const auto last_row = ReadBiosData<uint8_t>(kLastRowAt);
  size_.rows = last_row == 0 ? 25 : last_row + 1;
  page_offset_ = ReadBiosData<uint16_t>(kPageOffsetAt);
  Regs ask;
  ask.bx = static_cast<uint16_t>(page_ << 8);
  const Regs cursor = VideoCall(kReadCursor, ask);
  cursor_shape_ = cursor.cx;
  // DH and DL count from 0: 1800h becomes row 25, column 1. A cursor beyond the screen is pulled
  // back to its edge.
  start_cursor_.row = std::min(size_.rows, HighByte(cursor.dx) + 1);
  start_cursor_.col = std::min(size_.cols, LowByte(cursor.dx) + 1);
}

uint32_t TextDisplay::OffsetOf(int row, int col) const {
  // Two bytes a cell: with 80 columns, row 2, column 1 lies 160 bytes past the page's start.
  return page_offset_ + static_cast<uint32_t>(((row - 1) * size_.cols + (col - 1)) * 2);
}

void TextDisplay::PutCells(int row, int col, std::span<const Cell> cells) {
  uint16_t words[kWidestRow];
  // Cells beyond the buffer's room are not written.
  const size_t n = std::min(cells.size(), static_cast<size_t>(kWidestRow));
  for (size_t i = 0; i < n; ++i) words[i] = CellWord(DisplayByteOf(cells[i].ch), cells[i].attr);
  const FarPtr from = FarPtrOf(words);
  FarCopy(segment_, OffsetOf(row, col), from.segment, from.offset,
          static_cast<uint32_t>(n * sizeof words[0]));
}

void TextDisplay::ScrollUp(uint8_t attr) {
  const auto row_bytes = static_cast<uint32_t>(size_.cols * 2);
  // Upward, so a forward copy never reads what it has written.
  FarCopy(segment_, OffsetOf(1, 1), segment_, OffsetOf(2, 1),
          row_bytes * static_cast<uint32_t>(size_.rows - 1));
  // Has to follow the copy, which still needs the last row's old cells. The count here is in
  // words, where FarCopy takes bytes.
  FarFillWords(segment_, OffsetOf(size_.rows, 1), CellWord(' ', attr),
               static_cast<uint32_t>(size_.cols));
}

void TextDisplay::Clear(uint8_t attr) {
  FarFillWords(segment_, OffsetOf(1, 1), CellWord(' ', attr),
               static_cast<uint32_t>(size_.rows * size_.cols));
}

void TextDisplay::SetCursor(CursorPos pos) {
  Regs at;
  at.bx = static_cast<uint16_t>(page_ << 8);
  // Row 25, column 80 becomes 184Fh.
  at.dx = static_cast<uint16_t>((pos.row - 1) << 8 | (pos.col - 1));
  VideoCall(kSetCursorPosition, at);
}

void TextDisplay::HideCursor() {
  Regs shape;
  shape.cx = kNoCursor;
  VideoCall(kSetCursorShape, shape);
}

void TextDisplay::RestoreCursorShape() {
  Regs shape;
  shape.cx = cursor_shape_;
  VideoCall(kSetCursorShape, shape);
}

}  // namespace nameseek::dos_host
