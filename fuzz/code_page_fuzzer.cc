// Fuzzes the name conversion: the upper-casing rule, the decoding of a
// text into characters and their UTF-8 form, and the cells and glyphs a
// character gets on the screen, on any bytes a file name may hold; and the
// same in code page 437, as DOS writes names.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "code_page/code_page.h"
#include "fuzz/fuzz_check.h"
#include "machine/cell.h"

namespace nameseek {
namespace {

// A byte that begins no valid sequence decodes as kRawByte plus its value, so the range ends at
// kRawByte + FFh.
bool IsRaw(char32_t ch) { return ch >= kRawByte && ch <= kRawByte + 0xFF; }

// The shared rule, character by character: a to z, and ü é ä å ç ö ñ.
char32_t UpperOf(char32_t ch) {
  if (ch >= U'a' && ch <= U'z') return ch - 0x20;
  switch (ch) {
    case U'ü':
    case U'é':
    case U'ä':
    case U'å':
    case U'ç':
    case U'ö':
    case U'ñ':
      // The seven capitals lie 20h below their small letters, as in ASCII: ü is U+00FC and Ü is
      // U+00DC.
      return ch - 0x20;
    default:
      return ch;
  }
}

// Expects UTF-8 to be the encoding in use, which is the state at the start and the one
// CheckCodePage437 leaves behind.
void CheckRoundTrip(std::string_view text) {
  std::string again;
  std::string upper_by_character;
  for (size_t pos = 0; pos < text.size();) {
    const size_t start = pos;
    const char32_t ch = DecodeCharacter(text, pos);
    // The lower bound also guarantees that the loop moves on and ends.
    FUZZ_CHECK(pos > start && pos - start <= 4, "a character takes 1 to 4 bytes");
    FUZZ_CHECK(!IsRaw(ch) || pos - start == 1, "a raw byte is one byte");
    FUZZ_CHECK(IsRaw(ch) || ch < 0xD800 || (ch > 0xDFFF && ch <= 0x10FFFF),
               "a decoded character is a scalar value");
    std::string one;
    AppendUtf8(one, ch);
    // Holds for invalid input too, since AppendUtf8 writes a raw character as its single byte.
    FUZZ_CHECK(one == text.substr(start, pos - start), "a character's UTF-8 form is its bytes");
    again += one;
    AppendUtf8(upper_by_character, UpperOf(ch));

    const int width = CellWidth(ch);
    FUZZ_CHECK(width >= 0 && width <= 2, "a character takes 0, 1 or 2 cells");
    const char32_t glyph = GlyphOf(ch);
    FUZZ_CHECK(!IsRaw(glyph), "a raw byte is shown as a glyph");
    FUZZ_CHECK(glyph >= 0x20 && glyph != 0x7F, "a control is shown as a glyph");
    // Many of these glyphs lie above U+0300, where the width tables decide, so a wrong range there
    // would show up here.
    if (IsRaw(ch) || ch < 0x20 || ch == 0x7F) {
      FUZZ_CHECK(CellWidth(glyph) == 1, "a code page 437 glyph takes one cell");
    }
  }
  FUZZ_CHECK(again == text, "decoding and encoding give the text back");

  const std::string upper = UpperCase(text);
  // UpperCase works on eight-byte words, the last overlapping the one before; the text built
  // character by character has no such edges and so exposes a slip at them.
  FUZZ_CHECK(upper == upper_by_character, "upper-casing is the rule applied by character");
  FUZZ_CHECK(upper.size() == text.size(), "upper-casing keeps the length");
  FUZZ_CHECK(UpperCase(upper) == upper, "upper-casing twice changes nothing more");
  std::string in_place(text);
  UpperCaseInPlace(in_place);
  FUZZ_CHECK(in_place == upper, "in place and by copy agree");
}

// The shared rule in code page 437, byte by byte.
char Cp437UpperOf(char c) {
  const auto b = static_cast<uint8_t>(c);
  if (b >= 'a' && b <= 'z') return static_cast<char>(b - 0x20);
  constexpr std::string_view kSmall = "\x81\x82\x84\x86\x87\x94\xA4";
  constexpr std::string_view kCapital = "\x9A\x90\x8E\x8F\x80\x99\xA5";
  // The two strings run in parallel: 82h is found at index 1, and index 1 of kCapital is 90h.
  const size_t at = kSmall.find(c);
  return at == std::string_view::npos ? c : kCapital[at];
}

void CheckCodePage437(std::string_view text) {
  // The encoding is global to the process, so every call below, UpperCase included, now follows
  // code page 437.
  UseEncoding(TextEncoding::kCodePage437);
  std::string again;
  std::string upper_by_byte;
  for (size_t pos = 0; pos < text.size();) {
    const size_t start = pos;
    const char32_t ch = DecodeCharacter(text, pos);
    FUZZ_CHECK(pos == start + 1, "a character is one byte");
    const auto b = static_cast<uint8_t>(text[start]);
    FUZZ_CHECK(ch == (b < 0x80 ? char32_t{b} : kRawByte + b), "a byte is itself or raw");
    FUZZ_CHECK(CellWidth(ch) == 1, "a byte takes one cell");
    // Bytes from 80h up are raw here, so this appends the byte itself and not the UTF-8 form of
    // its glyph.
    AppendUtf8(again, ch);
    upper_by_byte.push_back(Cp437UpperOf(text[start]));
  }
  FUZZ_CHECK(again == text, "the bytes come back");
  const std::string upper = UpperCase(text);
  FUZZ_CHECK(upper == upper_by_byte, "upper-casing is the rule applied by byte");
  FUZZ_CHECK(IsUpperCased(upper), "an upper-cased text is upper-cased");
  // Covers both answers: "a" becomes "A", so IsUpperCased must be false for it, while "A" stays
  // and must give true.
  FUZZ_CHECK(IsUpperCased(text) == (upper == text), "a text is upper-cased when nothing changes");
  std::string scratch;
  FUZZ_CHECK(WithControlsAsShown(text, scratch) == text, "the stream gets the bytes themselves");
  // Without this the next input's CheckRoundTrip would decode in code page 437. A failed check
  // aborts, so no path returns before it.
  UseEncoding(TextEncoding::kUtf8);
}

}  // namespace
}  // namespace nameseek

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  nameseek::CheckRoundTrip(text);
  nameseek::CheckCodePage437(text);
  return 0;
}
