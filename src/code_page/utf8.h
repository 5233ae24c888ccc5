// The byte rules of UTF-8, the host's code page, that every reader and
// writer of its texts goes by: which bytes continue a sequence, how long a
// sequence a lead byte claims, what a sequence decodes to, and the bytes of
// a code point.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace nameseek::utf8 {

constexpr bool IsContinuation(uint8_t b) { return (b & 0xC0) == 0x80; }

// The length a sequence with lead byte `b` claims: 1 for a byte below 80h,
// 2 to 4 for a lead byte, and 1 too for a byte that can lead none (a
// continuation byte, C0h, C1h, F5h and above).
constexpr size_t ClaimedLength(uint8_t b) {
  if (b >= 0xC2 && b <= 0xDF) return 2;
  if (b >= 0xE0 && b <= 0xEF) return 3;
  if (b >= 0xF0 && b <= 0xF4) return 4;
  return 1;
}

// Decodes the sequence that starts at `pos` of `text` when it is well
// formed (its bytes all there, no overlong form, nothing above U+10FFFF,
// and a surrogate only when `surrogates` allows one) and moves `pos` past
// it. Returns false, `pos` left where it was, when the bytes there start
// no such sequence.
inline bool DecodeSequence(std::string_view text, size_t& pos, char32_t& ch, bool surrogates) {
  // The smallest character a sequence of each length may carry.
  constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  const auto lead = static_cast<uint8_t>(text[pos]);
  const size_t length = ClaimedLength(lead);
  if (lead < 0x80) {
    ch = lead;
    ++pos;
    return true;
  }
  if (length == 1 || pos + length > text.size()) return false;
  // The bits of the lead byte that belong to the character.
  char32_t decoded = lead & (0xFFu >> (length + 1));
  for (size_t k = 1; k < length; ++k) {
    const auto b = static_cast<uint8_t>(text[pos + k]);
    if (!IsContinuation(b)) return false;
    decoded = (decoded << 6) | (b & 0x3F);
  }
  if (decoded < kSmallest[length] || decoded > 0x10FFFF) return false;
  if (!surrogates && decoded >= 0xD800 && decoded <= 0xDFFF) return false;
  ch = decoded;
  pos += length;
  return true;
}

// Appends the UTF-8 bytes of code point `ch` (at most U+10FFFF) to `out`.
inline void AppendEncoded(char32_t ch, std::string& out) {
  if (ch < 0x80) {
    out.push_back(static_cast<char>(ch));
  } else if (ch < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (ch >> 6)));
    out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
  } else if (ch < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (ch >> 12)));
    out.push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (ch >> 18)));
    out.push_back(static_cast<char>(0x80 | ((ch >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
  }
}

}  // namespace nameseek::utf8
