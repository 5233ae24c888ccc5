// The console services as the program holds them: the REG block with the
// software-interrupt call, the screen, the output stream and the keyboard.
#pragma once

#include <cstdint>

#include "code_page/code_page.h"
#include "console/keyboard.h"
#include "console/output_stream.h"
#include "console/screen.h"
#include "machine/machine.h"
#include "machine/regs.h"

namespace nameseek {

struct Console {
  // The program's texts are taken apart in the machine's encoding from now
  // on.
  explicit Console(Machine& m) : machine(m), screen(m), out(m), keyboard(m) {
    UseEncoding(m.Encoding());
  }

  // The software-interrupt call on the REG block.
  void Intr(uint8_t vector) { machine.Intr(vector, regs); }

  Machine& machine;
  Regs regs;  // all 0 at start
  Screen screen;
  OutputStream out;
  Keyboard keyboard;
};

}  // namespace nameseek
