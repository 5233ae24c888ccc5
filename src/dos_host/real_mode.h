// The real-mode routines of real_mode.S and the bytes its interrupt
// handlers share with the host: the software-interrupt call, far copies,
// the tick count, and the vectors the program takes.
#pragma once

#include <cstdint>

#include "machine/regs.h"

namespace nameseek::dos_host {

// The entries of the table of vectors that the program takes.
enum class Vector : uint32_t {
  kTimer = 0,            // INT 08h: the beep's tone
  kBreak = 1,            // INT 1Bh: Ctrl+Break from the BIOS
  kControlC = 2,         // INT 23h: DOS acting on Ctrl+C or Ctrl+Break
  kCriticalError = 3,    // INT 24h: answered without asking
  kProtectionFault = 4,  // INT 0Dh: the data segments' limit lifted again
};

// What the critical-error handler answers.
inline constexpr uint32_t kAnswerIgnore = 0;
inline constexpr uint32_t kAnswerFail = 3;

}  // namespace nameseek::dos_host

extern "C" {

void DosInterrupt(uint32_t vector, nameseek::Regs* regs);
void FarCopy(uint32_t to_segment, uint32_t to_offset, uint32_t from_segment, uint32_t from_offset,
             uint32_t bytes);
void FarFillWords(uint32_t segment, uint32_t offset, uint32_t word, uint32_t count);
uint32_t ReadTickCount();
void TakeVector(nameseek::dos_host::Vector entry);
void GiveBackVector(nameseek::dos_host::Vector entry);
void SetCriticalErrorAnswer(uint32_t answer);
// Gives the data segments back their real-mode limit (start.S): the last
// step before the process ends.
void LeaveUnrealMode();

// Set by the break handlers.
extern volatile uint8_t nameseek_dos_break_latch;
// Raised each time DOS acts on a break at one of its calls.
extern volatile uint16_t nameseek_dos_breaks_at_calls;
// Timer ticks (at 32 times the clock rate) that the tone still sounds.
extern volatile uint16_t nameseek_dos_tone_left;
// Timer ticks until the next goes on to the BIOS clock.
extern volatile uint8_t nameseek_dos_ticks_to_chain;
}
