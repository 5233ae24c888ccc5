// The host's code page: upper-casing, decoding and encoding UTF-8, cell
// widths, the code page 437 glyphs of the text screen, and texts with their
// control characters as the screen shows them.
#include "code_page/code_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/cell.h"

namespace nameseek {
namespace {

TEST(UpperCaseTest, OnlyTheSharedLettersChange) {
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

// The rule as one pass over the bytes: the two-pass upper-casing and the
// test for an upper-cased text must agree with it on every short text made
// of letters, the neighbours of a to z, the C3h lead, tails and stray bytes.
std::string UpperCasedInOnePass(std::string text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b >= 'a' && b <= 'z') {
      text[i] = static_cast<char>(b - 0x20);
    } else if (b == 0xC3 && i + 1 < text.size()) {
      const auto t = static_cast<unsigned char>(text[i + 1]);
      if (t == 0xBC || t == 0xA9 || t == 0xA4 || t == 0xA5 || t == 0xA7 || t == 0xB6 || t == 0xB1) {
        text[i + 1] = static_cast<char>(t - 0x20);
        ++i;
      }
    }
  }
  return text;
}

TEST(UpperCaseTest, EveryShortTextFollowsTheOnePassRule) {
  const std::string bytes("az`{AZ\xC3\xBC\xA9\x9C\x80\xFF\0", 13);
  std::string out;
  for (size_t length = 0; length <= 4; ++length) {
    std::vector<size_t> digit(length, 0);
    while (true) {
      std::string text;
      for (size_t d : digit) text.push_back(bytes[d]);
      const std::string expected = UpperCasedInOnePass(text);
      ASSERT_EQ(UpperCase(text), expected);
      AssignUpperCase(text, out);
      ASSERT_EQ(out, expected);
      ASSERT_EQ(IsUpperCased(text), expected == text);
      size_t k = 0;
      while (k < length && ++digit[k] == bytes.size()) digit[k++] = 0;
      if (k == length) break;
    }
  }
  // Longer texts, where the bytes are taken eight at a time.
  uint32_t seed = 1;
  std::string before;
  for (size_t round = 0; round < 20000; ++round) {
    std::string text = before.substr(0, round % 7 * 3);
    const size_t length = 5 + round % 40;
    for (size_t i = 0; i < length; ++i) {
      seed = seed * 1103515245 + 12345;
      text.push_back(bytes[(seed >> 16) % bytes.size()]);
    }
    const std::string expected = UpperCasedInOnePass(text);
    ASSERT_EQ(UpperCase(text), expected) << round;
    // From the upper-cased form of the text before, sharing a part.
    std::string upper = UpperCase(before);
    size_t same = 0;
    while (same < text.size() && same < before.size() && text[same] == before[same]) ++same;
    UpdateUpperCase(text, same, upper);
    ASSERT_EQ(upper, expected) << round;
    // From the upper-cased text before, by what the text shares with it.
    upper = UpperCase(before);
    same = 0;
    while (same < text.size() && same < upper.size() && text[same] == upper[same]) ++same;
    UpdateUpperCase(text, same, upper);
    ASSERT_EQ(upper, expected) << round;
    ASSERT_EQ(IsUpperCased(text), expected == text) << round;
    ASSERT_TRUE(IsUpperCased(expected)) << round;
    std::string in_place = text;
    ASSERT_EQ(UpperCaseBytes(in_place.data(), in_place.size()), expected != text) << round;
    ASSERT_EQ(in_place, expected) << round;
    std::string copy(text.size(), '?');
    ASSERT_EQ(CopyUpperCased(text, copy.data()), expected != text) << round;
    ASSERT_EQ(copy, expected) << round;
    before = text;
  }
}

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
      {"\303A", kRawByte + 0xC3, 1},             // missing continuation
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
  for (size_t pos = 0; pos < text.size();) AppendUtf8(out, DecodeCharacter(text, pos));
  EXPECT_EQ(out, text);
  std::string tail;
  AppendUtf8(tail, kWideTail);
  EXPECT_EQ(tail, "");
}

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
  for (const auto& c : cases) EXPECT_EQ(CellWidth(c.ch), c.width) << std::hex << uint32_t(c.ch);
}

TEST(GlyphOfTest, ControlCodesAndRawBytesShowCodePage437Glyphs) {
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
  for (char32_t same : {U' ', U'A', U'~', U'é', U'中', char32_t{0x80}}) {
    EXPECT_EQ(GlyphOf(same), same);
  }
}

// Every kind of control character a name may hold, alone and among
// ordinary characters, and the bytes that look like one but are not.
TEST(WithControlsAsShownTest, ControlCharactersBecomeWhatTheScreenShows) {
  const struct {
    std::string_view text;
    std::string_view shown;
  } cases[] = {
      {"NEW\\nLINE.TXT", "NEW\\nLINE.TXT"},  // a backslash and an n: no control
      {"NEW\nLINE.TXT", "NEW◙LINE.TXT"},
      {"CR\r", "CR♪"},
      {"\x1B[31mRED\x1B[0m", "←[31mRED←[0m"},
      {"\x1B]0;TITLE\a", "←]0;TITLE•"},
      {"B\bS\tT", "B◘S○T"},
      {"DEL\x7F", "DEL⌂"},
      {"\x01\x1F", "☺▼"},
      {"C1\xC2\x9B[31m", "C1\uFFFD[31m"},                    // U+009B, the 8-bit CSI
      {"\xC2\x80\xC2\x9F\xC2\xA0", "\uFFFD\uFFFD\xC2\xA0"},  // U+00A0 is no control
      {"\xC3\x96\xE2\x80\x9C", "Ö“"},  // 96h, 80h and 9Ch that continue a character
      {"RAW\x9B\x80\xC2\xFF\xC3", "RAW\x9B\x80\xC2\xFF\xC3"},  // bytes that are not UTF-8
      {"\xC2\x9B\xC2", "\uFFFD\xC2"},
      {"", ""},
  };
  std::string scratch = "left over";
  for (const auto& c : cases) {
    EXPECT_EQ(WithControlsAsShown(c.text, scratch), c.shown) << c.text;
  }
}

TEST(WithControlsAsShownTest, ATextWithoutControlsIsPassedOnItself) {
  std::string scratch;
  for (const std::string_view text : {"C:\\DIR\\ÜBER.TXT",
                                      "C:\\NO\xC2\xA0"
                                      "BREAK"}) {
    EXPECT_EQ(WithControlsAsShown(text, scratch).data(), text.data()) << text;
  }
  const std::string_view with_control = "A\x0A";
  EXPECT_EQ(WithControlsAsShown(with_control, scratch).data(), scratch.data());
}

TEST(IsControlCharacterTest, C0DeleteAndC1) {
  for (char32_t c = 0; c < 0x20; ++c) EXPECT_TRUE(IsControlCharacter(c)) << uint32_t(c);
  const char32_t controls[] = {0x7F, 0x80, 0x9B, 0x9F};
  for (const char32_t c : controls) {
    EXPECT_TRUE(IsControlCharacter(c)) << std::hex << uint32_t(c);
  }
  const char32_t others[] = {
      U' ', U'~', 0xA0, U'é', kRawByte + 0x1B, kRawByte + 0x9B, kRawByte + 0xFF, 0x202E};
  for (const char32_t c : others) {
    EXPECT_FALSE(IsControlCharacter(c)) << std::hex << uint32_t(c);
  }
}

// The code page of DOS: one byte a character.
class CodePage437Test : public ::testing::Test {
 protected:
  void SetUp() override { UseEncoding(TextEncoding::kCodePage437); }
  void TearDown() override { UseEncoding(TextEncoding::kUtf8); }
};

TEST_F(CodePage437Test, TheSevenLettersAreTheirBytes) {
  EXPECT_EQ(EncodingInUse(), TextEncoding::kCodePage437);
  // Every byte against the rule: a to z, and the seven.
  const std::string capitals = "\x9A\x90\x8E\x8F\x80\x99\xA5";
  const std::string smalls = "\x81\x82\x84\x86\x87\x94\xA4";
  for (int b = 0; b < 256; ++b) {
    const std::string text(1, static_cast<char>(b));
    std::string expected = text;
    if (b >= 'a' && b <= 'z') expected[0] = static_cast<char>(b - 0x20);
    const size_t at = smalls.find(static_cast<char>(b));
    if (at != std::string::npos) expected[0] = capitals[at];
    ASSERT_EQ(UpperCase(text), expected) << b;
    ASSERT_EQ(IsUpperCased(text), expected == text) << b;
  }
  // Eight bytes at a time, and the UTF-8 letters' bytes left as they are.
  EXPECT_EQ(UpperCase("c:\\m\x84rz\\k\x81hl.txt"), "C:\\M\x8ERZ\\K\x9AHL.TXT");
  EXPECT_EQ(UpperCase("\xC3\xBC\xC3\xA9"), "\xC3\xBC\xC3\xA9");
  std::string text =
      "\x87"
      "abcdefgh"
      "\xA4";
  EXPECT_TRUE(UpperCaseBytes(text.data(), text.size()));
  EXPECT_EQ(text,
            "\x80"
            "ABCDEFGH"
            "\xA5");
  EXPECT_FALSE(IsUpperCased("ABCDEFGH\x94"));
  EXPECT_TRUE(IsUpperCased("ABCDEFGH\x99\xC3\xBC"));
  // A path that grows from its upper-cased parent, as the walk's do.
  std::string upper = "C:\\\x8E";
  UpdateUpperCase("c:\\\x8E\\k\x84se\x81", 4, upper);
  EXPECT_EQ(upper, "C:\\\x8E\\K\x8ESE\x9A");
  std::string out;
  AssignUpperCase("\xA4", out);
  EXPECT_EQ(out, "\xA5");
}

TEST_F(CodePage437Test, EveryByteIsOneCharacterWithItsGlyph) {
  const std::string text = "A\xC3\xBC\x81\x7F";
  std::vector<char32_t> decoded;
  for (size_t pos = 0; pos < text.size();) decoded.push_back(DecodeCharacter(text, pos));
  EXPECT_EQ(decoded,
            (std::vector<char32_t>{U'A', kRawByte + 0xC3, kRawByte + 0xBC, kRawByte + 0x81, 0x7F}));
  std::vector<char32_t> glyphs;
  for (char32_t ch : decoded) glyphs.push_back(GlyphOf(ch));
  EXPECT_EQ(glyphs, (std::vector<char32_t>{U'A', U'├', U'╝', U'ü', U'⌂'}));
  for (char32_t ch : decoded) EXPECT_EQ(CellWidth(ch), 1);
}

TEST_F(CodePage437Test, TheStreamGetsTheBytesThemselves) {
  // C2h 85h would be a C1 control in UTF-8; here it is ┬ à.
  std::string scratch;
  for (const std::string text : {"\xC2\x85", "\x7F", "K\x84SE"}) {
    const std::string_view shown = WithControlsAsShown(text, scratch);
    EXPECT_EQ(shown, text);
    EXPECT_EQ(shown.data(), text.data());
  }
}

}  // namespace
}  // namespace nameseek
