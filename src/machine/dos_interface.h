// The DOS error codes that the services of this layer return in AX when
// they set the carry flag.
#pragma once

#include <cstdint>

namespace nameseek::dos_error {

inline constexpr uint16_t kInvalidFunction = 0x0001;
inline constexpr uint16_t kFileNotFound = 0x0002;
inline constexpr uint16_t kPathNotFound = 0x0003;
inline constexpr uint16_t kInsufficientMemory = 0x0008;
inline constexpr uint16_t kInvalidDrive = 0x000F;
inline constexpr uint16_t kNoMoreFiles = 0x0012;

}  // namespace nameseek::dos_error
