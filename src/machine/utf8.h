// The byte rules of UTF-8, the host's code page, that every reader of its
// texts goes by: which bytes continue a sequence, and how long a sequence
// a lead byte claims.
#pragma once

#include <cstddef>
#include <cstdint>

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

}  // namespace nameseek::utf8
