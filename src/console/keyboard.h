// The keyboard as the program uses it: a test for a waiting key and the
// reading of one key, with the break latch acted on.
#pragma once

#include <string>

#include "machine/machine.h"

namespace nameseek {

class Keyboard {
 public:
  explicit Keyboard(Machine& machine) : machine_(machine) {}

  // True when a key is waiting; the key is not taken and the break latch
  // is not looked at.
  bool KeyWaiting();
  // The empty string when no key waits. Otherwise a pending break ends the
  // program (the waiting keys discarded); else the key: one byte (a UTF-8
  // character's whole sequence), or 0 and the scan code.
  std::string ReadKey();

 private:
  Machine& machine_;
};

// One tone, then the caller held up for eight tick changes; no wait where
// the tone cannot sound.
void Beep(Machine& machine);

}  // namespace nameseek
