// The REG block: the ten 16-bit register slots through which the program
// calls DOS, MSCDEX and the BIOS by software interrupt.
#pragma once

#include <cstdint>

namespace nameseek {

// Register slots in their classic order. A slot keeps its value between
// calls: what a caller does not set holds what the previous call left.
struct Regs {
  uint16_t flags = 0;
  uint16_t ax = 0;
  uint16_t bx = 0;
  uint16_t cx = 0;
  uint16_t dx = 0;
  uint16_t si = 0;
  uint16_t di = 0;
  uint16_t bp = 0;
  uint16_t ds = 0;
  uint16_t es = 0;

  friend bool operator==(const Regs&, const Regs&) = default;
};

// Carry, set by DOS on a failed call.
inline constexpr uint16_t kCarryFlag = 0x0001;

// A slot as the program reads it: signed 16-bit, so FFFFh reads as -1.
inline int16_t AsSigned(uint16_t slot) { return static_cast<int16_t>(slot); }

inline uint8_t LowByte(uint16_t slot) { return static_cast<uint8_t>(slot & 0xFF); }
inline uint8_t HighByte(uint16_t slot) { return static_cast<uint8_t>(slot >> 8); }
inline void SetLowByte(uint16_t& slot, uint8_t v) {
  slot = static_cast<uint16_t>((slot & 0xFF00) | v);
}

}  // namespace nameseek
