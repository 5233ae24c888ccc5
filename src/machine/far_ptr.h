// Addresses in the machine's memory, segment and offset as DOS hands them out.
#pragma once

#include <cstdint>

namespace nameseek {

struct FarPtr {
  uint16_t segment = 0;
  uint16_t offset = 0;

  // The flat address, segment * 16 + offset.
  uint32_t Linear() const { return (uint32_t{segment} << 4) + offset; }
  friend bool operator==(const FarPtr&, const FarPtr&) = default;
};

}  // namespace nameseek
