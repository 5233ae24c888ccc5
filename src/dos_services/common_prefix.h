// The length of the part two texts share from their first byte on,
// compared a word at a time: the find services compare every pattern with
// the one before it and with the path they hold.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace nameseek {

// How many leading bytes `a` and `b` have in common.
inline size_t CommonPrefixLength(std::string_view a, std::string_view b) {
  const size_t most = a.size() < b.size() ? a.size() : b.size();
  size_t at = 0;
  // A long text (the path of a deep directory) goes by blocks, which the
  // library compares many bytes at a step, up to the block that differs.
  constexpr size_t kBlock = 512;
  while (at + kBlock <= most && std::memcmp(a.data() + at, b.data() + at, kBlock) == 0) {
    at += kBlock;
  }
  for (; at + 8 <= most; at += 8) {
    uint64_t x, y;
    std::memcpy(&x, a.data() + at, 8);
    std::memcpy(&y, b.data() + at, 8);
    if (x != y) {
      // The lowest differing byte, on a little-endian host, is the first.
      const uint64_t differ = x ^ y;
      const size_t byte = static_cast<size_t>(std::endian::native == std::endian::little
                                                  ? std::countr_zero(differ)
                                                  : std::countl_zero(differ)) /
                          8;
      return at + byte;
    }
  }
  while (at < most && a[at] == b[at]) ++at;
  return at;
}

}  // namespace nameseek
