// Little-endian words and double words in byte buffers: how DOS lays out
// the fields of the records it fills.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace nameseek {

namespace little_endian_detail {

// `v` with its bytes in little-endian order (swapped on a big-endian
// host; the swap is its own inverse).
template <typename T>
T AsLittle(T v) {
  if constexpr (std::endian::native == std::endian::big) {
    T out = 0;
    for (size_t k = 0; k < sizeof(T); ++k) {
      out = static_cast<T>((out << 8) | ((v >> (8 * k)) & 0xFF));
    }
    return out;
  }
  return v;
}

}  // namespace little_endian_detail

inline void Put16(std::span<uint8_t> bytes, size_t at, uint16_t v) {
  const uint16_t le = little_endian_detail::AsLittle(v);
  std::memcpy(&bytes[at], &le, sizeof le);
}

inline void Put32(std::span<uint8_t> bytes, size_t at, uint32_t v) {
  const uint32_t le = little_endian_detail::AsLittle(v);
  std::memcpy(&bytes[at], &le, sizeof le);
}

inline uint16_t Get16(std::span<const uint8_t> bytes, size_t at) {
  uint16_t le;
  std::memcpy(&le, &bytes[at], sizeof le);
  return little_endian_detail::AsLittle(le);
}

inline uint32_t Get32(std::span<const uint8_t> bytes, size_t at) {
  uint32_t le;
  std::memcpy(&le, &bytes[at], sizeof le);
  return little_endian_detail::AsLittle(le);
}

}  // namespace nameseek
