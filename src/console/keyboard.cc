#include "console/keyboard.h"

#include "machine/program_end.h"

namespace nameseek {
namespace {

// Enhanced keyboards give their separate cursor keys as E0h and the scan
// code. Only a two-byte key is such a pair: a three-byte key that starts
// with E0h is a UTF-8 character (U+0800 to U+0FFF) and is kept whole.
constexpr char kEnhancedPrefix = '\xE0';
bool IsEnhancedExtendedKey(const std::string& key) {
  return key.size() == 2 && key[0] == kEnhancedPrefix;
}

}  // namespace

bool Keyboard::KeyWaiting() { return machine_.KeyWaiting(); }

std::string Keyboard::ReadKey() {
  if (!machine_.KeyWaiting()) return {};
  if (machine_.BreakLatched()) {
    machine_.ClearBreak();
    machine_.DiscardKeys();
    EndProgram();
  }
  std::string key = machine_.TakeKey();
  if (IsEnhancedExtendedKey(key)) key[0] = '\0';
  return key;
}

void Beep(Machine& machine) {
  // Holding the caller until the tick count has changed eight times keeps
  // beeps in a row apart as separate tones; where none sounds, nobody hears
  // them run together, and the wait would only hold the run.
  if (machine.StartTone()) machine.WaitTickChanges(8);
}

}  // namespace nameseek
