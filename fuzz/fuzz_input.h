// Takes a fuzz input apart into the pieces a target needs: numbers, texts
// and choices, each from the front of what is left, so that a short input
// still makes a whole case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace nameseek::fuzz {

class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, size_t size) : rest_(reinterpret_cast<const char*>(data), size) {}

  bool empty() const { return rest_.empty(); }

  // One byte; 0 when nothing is left.
  uint8_t Byte() {
    if (rest_.empty()) return 0;
    const auto b = static_cast<uint8_t>(rest_.front());
    rest_.remove_prefix(1);
    return b;
  }

  // Eight bytes as a signed number, little-endian; missing bytes are 0.
  int64_t Int64() {
    uint64_t value = 0;
    for (int k = 0; k < 8; ++k) value |= uint64_t{Byte()} << (8 * k);
    return static_cast<int64_t>(value);
  }

  // A text whose length comes first (one byte, so at most 255 bytes).
  std::string_view Text() { return Take(Byte()); }

  // Everything that is left.
  std::string_view Rest() { return Take(rest_.size()); }

 private:
  std::string_view Take(size_t n) {
    if (n > rest_.size()) n = rest_.size();
    const std::string_view piece = rest_.substr(0, n);
    rest_.remove_prefix(n);
    return piece;
  }

  std::string_view rest_;
};

}  // namespace nameseek::fuzz
