#include "windows_host/console/console_cells.h"

#include <gtest/gtest.h>

#include <vector>

namespace nameseek {
namespace {

std::vector<CHAR_INFO> CellsOf(std::vector<Cell> cells) {
  std::vector<CHAR_INFO> out;
  ConsoleCellsOf(cells, out);
  return out;
}

TEST(ConsoleCells, NothingFromANameActsOnTheConsole) {
  struct Case {
    char32_t ch;
    wchar_t shown;
  };
  const Case cases[] = {
      {U'A', L'A'},
      {7, L'\u2022'},                // bell: •
      {10, L'\u25D9'},               // line feed: ◙
      {13, L'\u266A'},               // carriage return: ♪
      {27, L'\u2190'},               // escape: ←
      {127, L'\u2302'},              // delete: ⌂
      {0x9B, L'\uFFFD'},             // the one-byte CSI
      {0x202E, L'\uFFFD'},           // right-to-left override
      {kRawByte + 0x84, L'\u00E4'},  // a byte that is no UTF-8: its code page 437 glyph
      {0x1F600, L'\uFFFD'},          // beyond one 16-bit cell
      {U'\u00FC', L'\u00FC'},
  };
  for (const Case& c : cases) {
    const std::vector<CHAR_INFO> out = CellsOf({{c.ch, 0x07}});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].Char.UnicodeChar, c.shown) << static_cast<uint32_t>(c.ch);
  }
}

TEST(ConsoleCells, TheAttributeByteIsTheConsolesAttribute) {
  const std::vector<CHAR_INFO> out = CellsOf({{U'a', 0x0E}, {U'b', 0x9F}, {U' ', 0x07}});
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].Attributes, 0x0E);
  EXPECT_EQ(out[1].Attributes, 0x9F);
  EXPECT_EQ(out[2].Attributes, 0x07);
}

TEST(ConsoleCells, AWideCharacterTakesItsCellAndTheNext) {
  const std::vector<CHAR_INFO> out = CellsOf({{U'\u65E5', 0x07}, {kWideTail, 0x07}, {U'x', 0x07}});
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].Char.UnicodeChar, L'\u65E5');
  EXPECT_EQ(out[0].Attributes, 0x07 | COMMON_LVB_LEADING_BYTE);
  EXPECT_EQ(out[1].Char.UnicodeChar, L'\u65E5');
  EXPECT_EQ(out[1].Attributes, 0x07 | COMMON_LVB_TRAILING_BYTE);
  EXPECT_EQ(out[2].Attributes, 0x07);

  // The right half alone, its left half cut off by the start of the run.
  const std::vector<CHAR_INFO> tail = CellsOf({{kWideTail, 0x07}});
  EXPECT_EQ(tail[0].Char.UnicodeChar, L' ');
  EXPECT_EQ(tail[0].Attributes, 0x07);
}

}  // namespace
}  // namespace nameseek
