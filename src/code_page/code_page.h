// The machine's code page: UTF-8 on the hosts, code page 437 on DOS. Texts
// are byte strings; this is where they are taken apart into characters,
// upper-cased by the shared rule, and given the cells and glyphs they take
// on the text screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "machine/text_encoding.h"

namespace nameseek {

// The encoding that every function below reads its texts in: UTF-8 until
// the program's console says what its machine's is.
void UseEncoding(TextEncoding encoding);
TextEncoding EncodingInUse();

// Upper-cases by the shared rule: a to z, and the seven letters
// ü é ä å ç ö ñ to Ü É Ä Å Ç Ö Ñ (in code page 437 the bytes 81h, 82h, 84h,
// 86h, 87h, 94h, A4h to 9Ah, 90h, 8Eh, 8Fh, 80h, 99h, A5h). Every other
// character, and every byte that is not part of valid UTF-8, is left as it
// is.
std::string UpperCase(std::string_view text);
void UpperCaseInPlace(std::string& text);
// Upper-cases the `size` bytes at `text` in place; true when a byte changed.
bool UpperCaseBytes(char* text, size_t size);
// Writes `text` upper-cased to `out`, which has room for text.size()
// bytes and is either `text` itself or apart from it; true when a byte
// changed.
bool CopyUpperCased(std::string_view text, char* out);
// Replaces `out` by `text` upper-cased (reusing `out`'s storage).
void AssignUpperCase(std::string_view text, std::string& out);
// Makes `upper`, whose first `same` bytes are those of `text` upper-cased
// (as when it is the upper-cased form of a text that shares them, or when
// `text` shares them with `upper` itself), the upper-cased form of `text`:
// only what follows is upper-cased anew.
void UpdateUpperCase(std::string_view text, size_t same, std::string& upper);
// True when upper-casing leaves `text` as it is.
bool IsUpperCased(std::string_view text);

// Decodes the character that starts at `pos` and moves `pos` past it. A
// byte that does not start a valid UTF-8 sequence (bad lead byte, missing
// continuation, overlong form, surrogate, above U+10FFFF) decodes alone as
// kRawByte + byte (see cell.h). In code page 437 every byte is a character:
// one below 80h is itself, one above kRawByte + byte.
char32_t DecodeCharacter(std::string_view text, size_t& pos);

// Appends the UTF-8 form of `ch` (a raw byte as the byte itself).
void AppendUtf8(std::string& out, char32_t ch);

// Cells the character takes on the text screen: 2 for a wide (East Asian
// wide or fullwidth) character, 0 for a combining mark or other zero-width
// character, 1 for the rest (controls and raw bytes included: they show
// glyphs).
int CellWidth(char32_t ch);

// The code page 437 glyph shown for code 0 to 31 or 127 (☺ ☻ ♥ …); other
// characters are returned unchanged; a raw byte gives its code page 437
// glyph.
char32_t GlyphOf(char32_t ch);

// The mark the screen shows for a C1 control (U+0080 to U+009F) or a
// bidirectional control, which have no code page 437 glyph.
inline constexpr char32_t kControlMark = 0xFFFD;

// True for the control characters, which a terminal acts on rather than
// shows: codes 0 to 31 and 127, and the C1 controls U+0080 to U+009F.
bool IsControlCharacter(char32_t ch);

// `text` with every control character (IsControlCharacter) written as the
// screen shows it: codes 0 to 31 and 127 as their code page 437 glyphs, the
// C1 controls as kControlMark; every other byte, a byte that is not UTF-8
// too, as it is. Gives `text` itself when it holds none, otherwise
// `scratch`, which then holds the result. In code page 437 each byte is
// its own glyph already (and DOS names hold no code below 32): `text`
// itself.
std::string_view WithControlsAsShown(std::string_view text, std::string& scratch);

}  // namespace nameseek
