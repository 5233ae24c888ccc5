#include "dos_host/bios_keyboard.h"

#include <cstdint>

#include "dos_host/real_mode.h"
#include "machine/regs.h"

namespace nameseek::dos_host {
namespace {

constexpr uint8_t kKeyboardVector = 0x16;
constexpr uint8_t kReadKey = 0x00;
constexpr uint8_t kKeyStatus = 0x01;
constexpr uint16_t kZeroFlag = 0x0040;

Regs KeyboardCall(uint8_t function) {
  Regs regs;
  regs.ax = static_cast<uint16_t>(function << 8);
  DosInterrupt(kKeyboardVector, &regs);
  return regs;
}

}  // namespace

bool BiosKeyWaiting() {
  for (;;) {
    const Regs status = KeyboardCall(kKeyStatus);
    if (status.flags & kZeroFlag) return false;
    // Ctrl+Break leaves a word of 0 in the keyboard buffer; the break
    // latch has it, and the keyboard input never shows it.
    if (status.ax != 0) return true;
    KeyboardCall(kReadKey);
  }
}

std::string TakeBiosKey() {
  if (!BiosKeyWaiting()) return {};
  const Regs key = KeyboardCall(kReadKey);
  const uint8_t code = LowByte(key.ax);
  if (code == 0) return std::string{'\0', static_cast<char>(HighByte(key.ax))};
  return std::string(1, static_cast<char>(code));
}

void DiscardBiosKeys() {
  while (BiosKeyWaiting()) KeyboardCall(kReadKey);
}

}  // namespace nameseek::dos_host
