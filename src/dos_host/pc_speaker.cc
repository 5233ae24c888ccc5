/*
 * Sounds the beep by programming the timer chip and the speaker port directly, and shares two
 * counters with the timer interrupt handler. Starting sets the pitch, the speaker and the counters
 * before raising the tick rate; from then on a tone count other than 0 means that the tone sounds.
 * Starting and stopping both run with interrupts off, so that the handler cannot see ports and
 * counters half changed.
 */
#include "dos_host/pc_speaker.h"

#include <cstdint>

#include "dos_host/real_mode.h"
#include "machine/regs.h"

namespace nameseek::dos_host {
namespace {

// The tone of about 800 Hz, played for 144 ticks of the timer run 32
// times faster than the clock.
constexpr uint16_t kToneDivisor = 1492;
constexpr uint16_t kFastDivisor = 65536 / 32;
constexpr uint16_t kNormalDivisor = 0;  // 65536: the clock's 18.2 Hz
constexpr uint16_t kToneTicks = 144;
constexpr uint8_t kTicksPerClockTick = 32;
constexpr uint16_t kTimerControl = 0x43;
constexpr uint16_t kTimerChannel0 = 0x40;
constexpr uint16_t kTimerChannel2 = 0x42;
constexpr uint16_t kSpeakerPort = 0x61;
constexpr uint8_t kChannel0RateGenerator = 0x36;
constexpr uint8_t kChannel2SquareWave = 0xB6;
constexpr uint8_t kSpeakerOn = 0x03;

void OutByte(uint16_t port, uint8_t value) {
  asm volatile("outb %0, %1" : : "a"(value), "Nd"(port));
}
uint8_t InByte(uint16_t port) {
  uint8_t value;
  asm volatile("inb %1, %0" : "=a"(value) : "Nd"(port));
  return value;
}
uint16_t DisableInterrupts() {
  uint16_t flags;
  asm volatile("pushfw\n\tpopw %0\n\tcli" : "=r"(flags) : : "memory");
  return flags;
}
void RestoreInterrupts(uint16_t flags) {
  asm volatile("pushw %0\n\tpopfw" : : "r"(flags) : "memory", "cc");
}

// The low byte goes first, as the control byte asks; a divisor of 0 counts as 65536.
void SetTimerRate(uint16_t divisor) {
  OutByte(kTimerControl, kChannel0RateGenerator);
  OutByte(kTimerChannel0, LowByte(divisor));
  OutByte(kTimerChannel0, HighByte(divisor));
}

}  // namespace

void StartSpeakerTone() {
  const uint16_t flags = DisableInterrupts();
  OutByte(kTimerControl, kChannel2SquareWave);
  OutByte(kTimerChannel2, LowByte(kToneDivisor));
  OutByte(kTimerChannel2, HighByte(kToneDivisor));
  OutByte(kSpeakerPort, InByte(kSpeakerPort) | kSpeakerOn);
  nameseek_dos_tone_left = kToneTicks;
  nameseek_dos_ticks_to_chain = kTicksPerClockTick;
  SetTimerRate(kFastDivisor);
  RestoreInterrupts(flags);
}

bool SpeakerToneSounding() { return nameseek_dos_tone_left != 0; }

void StopSpeakerTone() {
  const uint16_t flags = DisableInterrupts();
  // The handler may have ended the tone already, so the count is tested with interrupts off; at 0
  // the ports stay untouched.
  if (nameseek_dos_tone_left != 0) {
    nameseek_dos_tone_left = 0;
    OutByte(kSpeakerPort, InByte(kSpeakerPort) & ~kSpeakerOn);
    SetTimerRate(kNormalDivisor);
    nameseek_dos_ticks_to_chain = 1;
  }
  RestoreInterrupts(flags);
}

}  // namespace nameseek::dos_host
