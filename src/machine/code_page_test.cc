// The host's code page: upper-casing, decoding and encoding UTF-8, cell
// widths and the code page 437 glyphs of the text screen.
#include "machine/code_page.h"

#include <gtest/gtest.h>

#include <string>

#include "machine/cell.h"

namespace nameseek {
namespace {

// Each case goes through the copying and the in-place form, which must agree. Every expected
// output is as long in bytes as its input, so byte offsets into a text stay valid after
// upper-casing.
TEST(UpperCaseTest, OnlyTheSharedLettersChange) {
  // An octal escape ends after three digits, so "\303a" is the byte C3h followed by "a"; a hex
  // escape would take the "a" as another digit.
  const struct {
    std::string in, out;
  } cases[] = {
      {"abc xyz", "ABC XYZ"},
      {"ü é ä å ç ö ñ", "Ü É Ä Å Ç Ö Ñ"},
      {"Ü É Ä Å Ç Ö Ñ", "Ü É Ä Å Ç Ö Ñ"},
      // Other accented letters and other scripts stay.
      {"à è ì ò ù â ê ß ÿ æ", "à è ì ò ù â ê ß ÿ æ"},
      {"ωσ żółć привет", "ωσ żółć привет"},
      {"c:\\dos\\edit.com", "C:\\DOS\\EDIT.COM"},
      // Bytes that are not UTF-8 stay, and so does what follows a stray one.
      {"a\377b", "A\377B"},
      {"\xC3", "\xC3"},
      {"\274a", "\274A"},
      {"\303a", "\303A"},
      {std::string("x\0y", 3), std::string("X\0Y", 3)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UpperCase(c.in), c.out) << c.in;
    std::string in_place = c.in;
    UpperCaseInPlace(in_place);
    EXPECT_EQ(in_place, c.out);
  }
}

// A sequence that is not valid yields only its first byte, as kRawByte plus that byte, and moves
// the position by one. "\xE2\x82" gives E2h and leaves 82h to be decoded on its own.
TEST(DecodeCharacterTest, ValidSequencesAndRawBytes) {
  const struct {
    std::string text;
    char32_t ch;
    size_t length;
  } cases[] = {
      {"A", U'A', 1},
      {"\x01", 1, 1},
      {"ü", U'ü', 2},
      {"€", U'€', 3},
      {"😀", U'😀', 4},
      {"\x80", kRawByte + 0x80, 1},              // stray continuation
      {"\xC0\x80", kRawByte + 0xC0, 1},          // overlong
      {"\xE0\x80\xAF", kRawByte + 0xE0, 1},      // overlong
      {"\xED\xA0\x80", kRawByte + 0xED, 1},      // surrogate
      {"\xF4\x90\x80\x80", kRawByte + 0xF4, 1},  // above U+10FFFF
      {"\xE2\x82", kRawByte + 0xE2, 1},          // cut short
      {"\303A", kRawByte + 0xC3, 1},            // missing continuation
      {"\xFF", kRawByte + 0xFF, 1},
  };
  for (const auto& c : cases) {
    size_t pos = 0;
    EXPECT_EQ(DecodeCharacter(c.text, pos), c.ch) << c.text;
    EXPECT_EQ(pos, c.length) << c.text;
  }
}

TEST(AppendUtf8Test, GivesBackTheBytesItDecoded) {
  const std::string text = "a\x01ü€😀\377\303(\355\240\200z";
  std::string out;
  // The loop has no step of its own: DecodeCharacter moves pos and must take at least one byte for
  // the loop to end.
  for (size_t pos = 0; pos < text.size();) AppendUtf8(out, DecodeCharacter(text, pos));
  EXPECT_EQ(out, text);
  std::string tail;
  AppendUtf8(tail, kWideTail);
  EXPECT_EQ(tail, "");
}

// U+1160 is a Hangul vowel that joins the consonant before it, such as U+1100, so the pair takes 2
// + 0 cells.
TEST(CellWidthTest, WideCombiningAndOrdinaryCharacters) {
  const struct {
    char32_t ch;
    int width;
  } cases[] = {
      {U'A', 1},    {0x01, 1},   {0x7F, 1},   {U'é', 1},    {0xAD, 1},   {kRawByte + 0x80, 1},
      {U'Ω', 1},    {U'я', 1},   {U'─', 1},   {0x0301, 0},  {0x0483, 0}, {0x200B, 0},
      {0x200D, 0},  {0xFE0F, 0}, {0x1160, 0}, {0xE0100, 0}, {U'中', 2},  {U'あ', 2},
      {U'한', 2},   {0x1100, 2}, {0xFF21, 2}, {0x3000, 2},  {U'😀', 2},   {0x20000, 2},
      {0x3FFFD, 2}, {0xFF61, 1},
  };
  // The cast prints the code as a number; C++20 streams do not accept a char32_t.
  for (const auto& c : cases) EXPECT_EQ(CellWidth(c.ch), c.width) << std::hex << uint32_t(c.ch);
}

TEST(GlyphOfTest, ControlCodesAndRawBytesShowCodePage437Glyphs) {
  // The position in the string is the control code, so code 1 shows U'☺'. The size check keeps the
  // loop's indexing in range.
  const std::u32string controls = U" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼";
  ASSERT_EQ(controls.size(), 32u);
  for (char32_t c = 0; c < 32; ++c) EXPECT_EQ(GlyphOf(c), controls[c]) << uint32_t(c);
  EXPECT_EQ(GlyphOf(0x7F), U'⌂');
  const struct {
    uint8_t byte;
    char32_t glyph;
  } raw[] = {{0x80, U'Ç'}, {0x81, U'ü'}, {0x9A, U'Ü'}, {0xA5, U'Ñ'}, {0xB3, U'│'},
             {0xC9, U'╔'}, {0xDB, U'█'}, {0xE1, U'ß'}, {0xFE, U'■'}, {0xFF, 0xA0}};
  for (const auto& r : raw) EXPECT_EQ(GlyphOf(kRawByte + r.byte), r.glyph) << int{r.byte};
  // U+0080 as a character stays, while kRawByte + 0x80 above shows U'Ç': the offset alone tells
  // the two apart.
  for (char32_t same : {U' ', U'A', U'~', U'é', U'中', char32_t{0x80}}) {
    EXPECT_EQ(GlyphOf(same), same);
  }
}

}  // namespace
}  // namespace nameseek
