// Little-endian words and double words in byte buffers: how DOS lays out
// the fields of the records it fills.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace nameseek {

inline void Put16(std::span<uint8_t> bytes, size_t at, uint16_t v) {
  bytes[at] = static_cast<uint8_t>(v);
  bytes[at + 1] = static_cast<uint8_t>(v >> 8);
}

inline void Put32(std::span<uint8_t> bytes, size_t at, uint32_t v) {
  for (size_t k = 0; k < 4; ++k) bytes[at + k] = static_cast<uint8_t>(v >> (8 * k));
}

inline uint16_t Get16(std::span<const uint8_t> bytes, size_t at) {
  return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

inline uint32_t Get32(std::span<const uint8_t> bytes, size_t at) {
  uint32_t v = 0;
  for (size_t k = 0; k < 4; ++k) v |= uint32_t{bytes[at + k]} << (8 * k);
  return v;
}

}  // namespace nameseek
