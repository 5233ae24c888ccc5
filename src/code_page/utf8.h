// The byte rules of UTF-8, the host's code page, that every reader and
// writer of its texts goes by: which bytes continue a sequence, how long a
// sequence a lead byte claims, and the bytes of a code point.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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
