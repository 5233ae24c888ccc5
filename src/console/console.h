// The console services as the program holds them: the REG block with the
// software-interrupt call, the screen, the output stream and the keyboard.
#pragma once

#include <cstdint>

#include "console/keyboard.h"
#include "console/output_stream.h"
#include "console/screen.h"
#include "machine/machine.h"
#include "machine/regs.h"

namespace nameseek {

struct Console {
  explicit Console(Machine& m) : machine(m), screen(m), out(m), keyboard(m) {}

  // The software-interrupt call on the REG block.
  void Intr(uint8_t vector) { machine.Intr(vector, regs); }

  Machine& machine;
  Regs regs;  // all 0 at start
  Screen screen;
  OutputStream out;
  Keyboard keyboard;
};

}  // namespace nameseek
