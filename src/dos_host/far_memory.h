// Addresses of the program's own memory as DOS and the far copies take
// them. A pointer of the program is an offset in the data segment, and
// may lie beyond its first 64 KB where the heap reaches there: as a far
// address it is normalised, its offset below 16, so that a copy of up to
// 64 KB from it stays within its segment.
#pragma once

#include <cstdint>

#include "dos_host/runtime/program_memory.h"
#include "machine/far_ptr.h"

namespace nameseek::dos_host {

inline FarPtr NormalisedFarPtr(uint32_t linear) {
  return FarPtr{static_cast<uint16_t>(linear >> 4), static_cast<uint16_t>(linear & 0xF)};
}

inline FarPtr Normalised(FarPtr at) { return NormalisedFarPtr(at.Linear()); }

// The flat address of the program's `at`.
inline uint32_t LinearOf(const void* at) {
  return (uint32_t{runtime::DataSegment()} << 4) +
         static_cast<uint32_t>(reinterpret_cast<uintptr_t>(at));
}

inline FarPtr FarPtrOf(const void* at) { return NormalisedFarPtr(LinearOf(at)); }

}  // namespace nameseek::dos_host
