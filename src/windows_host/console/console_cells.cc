/*
 * Translates screen cells to console cells one for one, pairing the halves of a wide character
 * through attribute flags: a tail looks back at the cell just written for the leading mark.
 */
#include "windows_host/console/console_cells.h"

#include "code_page/code_page.h"
#include "host_common/terminal_text.h"

namespace nameseek {
namespace {

constexpr wchar_t kBeyondOneUnit = 0xFFFD;

wchar_t UnitOf(char32_t glyph) {
  // A plain cast would keep only the low 16 bits and turn 1F600h into F600h, a different
  // character.
  return glyph > 0xFFFF ? kBeyondOneUnit : static_cast<wchar_t>(glyph);
}

}  // namespace

void ConsoleCellsOf(std::span<const Cell> cells, std::vector<CHAR_INFO>& out) {
  out.clear();
  out.reserve(cells.size());
  for (size_t i = 0; i < cells.size(); ++i) {
    CHAR_INFO info{};
    info.Attributes = cells[i].attr;
    if (cells[i].ch == kWideTail) {
      // The right half of the wide character before it, if there is one.
      if (!out.empty() && (out.back().Attributes & COMMON_LVB_LEADING_BYTE) != 0) {
        info.Char.UnicodeChar = out.back().Char.UnicodeChar;
        info.Attributes |= COMMON_LVB_TRAILING_BYTE;
      } else {
        info.Char.UnicodeChar = L' ';
      }
      out.push_back(info);
      continue;
    }
    const char32_t glyph = VisibleGlyph(cells[i].ch);
    info.Char.UnicodeChar = UnitOf(glyph);
    // The leading mark needs a tail right after it. Without the mark, as for a wide character
    // beyond 16 bits, the tail becomes a blank.
    const bool wide = CellWidth(glyph) == 2 && glyph <= 0xFFFF && i + 1 < cells.size() &&
                      cells[i + 1].ch == kWideTail;
    if (wide) info.Attributes |= COMMON_LVB_LEADING_BYTE;
    out.push_back(info);
  }
}

}  // namespace nameseek
