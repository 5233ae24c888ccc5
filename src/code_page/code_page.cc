#include "code_page/code_page.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <span>

#include "code_page/utf8.h"
#include "code_page/width_tables.h"
#include "machine/cell.h"

namespace nameseek {
namespace {

// Written only when it changes, so that the hosts' own threads, which read
// it, never see it written.
TextEncoding encoding_in_use = TextEncoding::kUtf8;

bool InCodePage437() { return encoding_in_use == TextEncoding::kCodePage437; }

// The capital of one of the seven letters in code page 437; every other
// byte as it is.
uint8_t Cp437Capital(uint8_t b) {
  switch (b) {
    case 0x81:  // ü
      return 0x9A;
    case 0x82:  // é
      return 0x90;
    case 0x84:  // ä
      return 0x8E;
    case 0x86:  // å
      return 0x8F;
    case 0x87:  // ç
      return 0x80;
    case 0x94:  // ö
      return 0x99;
    case 0xA4:  // ñ
      return 0xA5;
    default:
      return b;
  }
}

bool UpperCaseCp437(char* text, size_t size) {
  bool changed = false;
  for (size_t i = 0; i < size; ++i) {
    const auto b = static_cast<uint8_t>(text[i]);
    const uint8_t capital = Cp437Capital(b);
    changed |= capital != b;
    text[i] = static_cast<char>(capital);
  }
  return changed;
}

bool HoldsCp437UpperCasing(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto b = static_cast<uint8_t>(c);
    return Cp437Capital(b) != b;
  });
}

// The second bytes of ü é ä å ç ö ñ (all U+00C0 to U+00FF, lead byte C3h);
// their capitals lie 20h below in the same two-byte form.
constexpr uint8_t kLatin1Lead = 0xC3;
bool IsUpperCasedLatin1Tail(uint8_t b) {
  switch (b) {
    case 0xBC:  // ü
    case 0xA9:  // é
    case 0xA4:  // ä
    case 0xA5:  // å
    case 0xA7:  // ç
    case 0xB6:  // ö
    case 0xB1:  // ñ
      return true;
    default:
      return false;
  }
}

// Eight bytes at a time, as one word: the 80h bit of each byte of the
// result is set where that byte of `word` is one of a to z.
constexpr uint64_t kEveryByte = 0x0101010101010101;
constexpr uint64_t kHighBits = kEveryByte * 0x80;
uint64_t LowerCaseLetters(uint64_t word) {
  const uint64_t seven_bits = word & (kEveryByte * 0x7F);
  const uint64_t from_a = seven_bits + kEveryByte * (0x80 - 'a');
  const uint64_t beyond_z = seven_bits + kEveryByte * (0x80 - 'z' - 1);
  return from_a & ~beyond_z & ~word & kHighBits;
}

// True when some byte of `word` is a C3h lead.
bool HoldsLatin1Lead(uint64_t word) {
  const uint64_t zero_where_lead = word ^ (kEveryByte * kLatin1Lead);
  return ((zero_where_lead - kEveryByte) & ~zero_where_lead & kHighBits) != 0;
}

bool IsLowerCaseLetter(uint8_t b) { return static_cast<uint8_t>(b - 'a') < 26; }

uint64_t LoadWord(const char* bytes) {
  uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// The seven letters: a C3h byte always leads a two-byte sequence, so C3h
// followed by one of the seven tails is that letter.
bool UpperCaseLatin1(char* text, size_t size) {
  bool changed = false;
  for (size_t i = 0; i + 1 < size; ++i) {
    const auto tail = static_cast<uint8_t>(text[i + 1]);
    if (static_cast<uint8_t>(text[i]) == kLatin1Lead && IsUpperCasedLatin1Tail(tail)) {
      text[i + 1] = static_cast<char>(tail - 0x20);
      changed = true;
      ++i;
    }
  }
  return changed;
}

bool HoldsLatin1UpperCasing(std::string_view text) {
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (static_cast<uint8_t>(text[i]) == kLatin1Lead &&
        IsUpperCasedLatin1Tail(static_cast<uint8_t>(text[i + 1]))) {
      return true;
    }
  }
  return false;
}

char32_t RawByte(uint8_t b) { return kRawByte + b; }

bool IsRawByte(char32_t ch) { return ch >= kRawByte && ch <= kRawByte + 0xFF; }

bool InRanges(char32_t ch, std::span<const width_tables::CodeRange> ranges) {
  auto it =
      std::upper_bound(ranges.begin(), ranges.end(), ch,
                       [](char32_t c, const width_tables::CodeRange& r) { return c < r.first; });
  return it != ranges.begin() && ch <= std::prev(it)->last;
}

// Code page 437: the glyphs of codes 1 to 31 and of 80h to FFh.
constexpr char32_t kControlGlyphs[32] = {
    U' ', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',
    U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼'};
constexpr char32_t kDeleteGlyph = U'⌂';
constexpr char32_t kHighGlyphs[128] = {
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç',     U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä',
    U'Å', U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û',     U'ù', U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥',
    U'₧', U'ƒ', U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ',     U'ª', U'º', U'¿', U'⌐', U'¬', U'½', U'¼',
    U'¡', U'«', U'»', U'░', U'▒', U'▓', U'│', U'┤',     U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗',
    U'╝', U'╜', U'╛', U'┐', U'└', U'┴', U'┬', U'├',     U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩',
    U'╦', U'╠', U'═', U'╬', U'╧', U'╨', U'╤', U'╥',     U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘',
    U'┌', U'█', U'▄', U'▌', U'▐', U'▀', U'α', U'ß',     U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ', U'Φ',
    U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩', U'≡',     U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈',
    U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U'\u00A0'};

char32_t Cp437Glyph(uint8_t b) {
  if (b < 0x20) return kControlGlyphs[b];
  if (b == 0x7F) return kDeleteGlyph;
  if (b < 0x80) return b;
  return kHighGlyphs[b - 0x80];
}

}  // namespace

void UseEncoding(TextEncoding encoding) {
  if (encoding_in_use != encoding) encoding_in_use = encoding;
}

TextEncoding EncodingInUse() { return encoding_in_use; }

// a to z first, a word at a time (no byte of a multi-byte sequence is one
// of them), the last word overlapping the one before it (written twice
// alike; in place, its bytes done already are no longer small letters);
// then, only when a byte is not ASCII, the seven letters. Invalid bytes
// are thereby left alone, and every byte stays where it was.
bool CopyUpperCased(std::string_view text, char* out) {
  const size_t size = text.size();
  const char* in = text.data();
  uint64_t high = 0;     // the top bits of every byte: is any byte not ASCII?
  uint64_t letters = 0;  // was any byte a small letter?
  if (size < 8) {
    for (size_t at = 0; at < size; ++at) {
      const auto b = static_cast<uint8_t>(in[at]);
      const bool small = IsLowerCaseLetter(b);
      high |= b;
      letters |= small;
      out[at] = static_cast<char>(b - (small ? 0x20 : 0));
    }
  } else {
    for (size_t at = 0;; at += 8) {
      if (at + 8 > size) at = size - 8;
      const uint64_t word = LoadWord(in + at);
      const uint64_t small = LowerCaseLetters(word);
      high |= word;
      letters |= small;
      const uint64_t upper = word ^ (small >> 2);  // 80h >> 2 is the case bit 20h
      std::memcpy(out + at, &upper, sizeof upper);
      if (at + 8 == size) break;
    }
  }
  bool changed = letters != 0;
  if (high & kHighBits)
    changed |= InCodePage437() ? UpperCaseCp437(out, size) : UpperCaseLatin1(out, size);
  return changed;
}

bool UpperCaseBytes(char* text, size_t size) {
  return CopyUpperCased(std::string_view(text, size), text);
}

std::string UpperCase(std::string_view text) {
  std::string out;
  AssignUpperCase(text, out);
  return out;
}

void UpperCaseInPlace(std::string& text) { UpperCaseBytes(text.data(), text.size()); }

void AssignUpperCase(std::string_view text, std::string& out) {
  out.assign(text);
  UpperCaseBytes(out.data(), out.size());
}

// The upper-cased form of a byte depends on no byte after it, and on the
// byte before it only when that is a C3h lead (which itself never changes).
void UpdateUpperCase(std::string_view text, size_t same, std::string& upper) {
  size_t from = std::min({same, text.size(), upper.size()});
  if (from > 0 && static_cast<uint8_t>(text[from - 1]) == kLatin1Lead) --from;
  upper.resize(from);
  upper.append(text.substr(from));
  UpperCaseBytes(upper.data() + from, upper.size() - from);
}

bool IsUpperCased(std::string_view text) {
  bool latin1 = false;
  if (text.size() < 8) {
    for (const char c : text) {
      const auto b = static_cast<uint8_t>(c);
      if (IsLowerCaseLetter(b)) return false;
      latin1 |= b == kLatin1Lead;
    }
  } else {
    for (size_t at = 0;; at += 8) {
      if (at + 8 > text.size()) at = text.size() - 8;
      const uint64_t word = LoadWord(text.data() + at);
      if (LowerCaseLetters(word) != 0) return false;
      latin1 |= HoldsLatin1Lead(word);
      if (at + 8 == text.size()) break;
    }
  }
  if (InCodePage437()) return !HoldsCp437UpperCasing(text);
  return !latin1 || !HoldsLatin1UpperCasing(text);
}

char32_t DecodeCharacter(std::string_view text, size_t& pos) {
  const auto lead = static_cast<uint8_t>(text[pos]);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  if (InCodePage437()) {
    ++pos;
    return RawByte(lead);
  }
  char32_t ch = 0;
  if (utf8::DecodeSequence(text, pos, ch, /*surrogates=*/false)) return ch;
  ++pos;
  return RawByte(lead);
}

void AppendUtf8(std::string& out, char32_t ch) {
  if (IsRawByte(ch)) {
    out.push_back(static_cast<char>(ch - kRawByte));
    return;
  }
  if (ch == kWideTail) return;
  if ((ch >= 0xD800 && ch <= 0xDFFF) || ch > 0x10FFFF) ch = 0xFFFD;
  utf8::AppendEncoded(ch, out);
}

int CellWidth(char32_t ch) {
  // Below U+0300 (controls, Latin-1, the soft hyphen) and raw bytes: one cell.
  if (ch < 0x300 || IsRawByte(ch)) return 1;
  if (ch == kWideTail) return 0;
  if (InRanges(ch, width_tables::kZeroWidthRanges)) return 0;
  if (InRanges(ch, width_tables::kWideRanges)) return 2;
  return 1;
}

char32_t GlyphOf(char32_t ch) {
  if (ch < 0x20 || ch == 0x7F) return Cp437Glyph(static_cast<uint8_t>(ch));
  if (IsRawByte(ch)) return Cp437Glyph(static_cast<uint8_t>(ch - kRawByte));
  return ch;
}

bool IsControlCharacter(char32_t ch) {
  return ch < 0x20 || ch == 0x7F || (ch >= 0x80 && ch <= 0x9F);
}

std::string_view WithControlsAsShown(std::string_view text, std::string& scratch) {
  if (InCodePage437()) return text;
  // Only a text holding one of these bytes (C2h leads the C1 controls) can
  // hold a control character; most hold none and are passed on untouched.
  const bool may_hold_control = std::any_of(text.begin(), text.end(), [](char c) {
    const auto b = static_cast<uint8_t>(c);
    return b < 0x20 || b == 0x7F || b == 0xC2;
  });
  if (!may_hold_control) return text;
  bool changed = false;
  size_t copied = 0;  // the bytes of `text` up to here are in `scratch`
  for (size_t pos = 0; pos < text.size();) {
    const size_t start = pos;
    const char32_t ch = DecodeCharacter(text, pos);
    if (!IsControlCharacter(ch)) continue;
    if (!changed) scratch.clear();
    changed = true;
    scratch.append(text.substr(copied, start - copied));
    AppendUtf8(scratch, ch >= 0x80 && ch <= 0x9F ? kControlMark : GlyphOf(ch));
    copied = pos;
  }
  if (!changed) return text;
  scratch.append(text.substr(copied));
  return scratch;
}

}  // namespace nameseek
