// The keyboard on the Windows console: the key events of the console's
// input buffer turned into the keys of the PC's keyboard. A key with a
// character gives that character's bytes (UTF-8); a key without one (a
// function or cursor key) gives 0 and the PC scan code the console reports
// with it, so F1 gives 0 and 59 and the up arrow 0 and 72 (F11 and F12 give
// the BIOS's codes, 133 and 134); Escape, Enter, Backspace and Tab give
// their characters even where the console reports them without one. Shift,
// Ctrl and Alt give the plain key.
#pragma once

#include <windows.h>

#include <deque>
#include <memory>
#include <string>

namespace nameseek {

// Turns console input records into keys; everything but key presses (key
// releases, lone Shift, Ctrl and Alt, mouse and window events) gives none.
class ConsoleKeyDecoder {
 public:
  void Feed(const INPUT_RECORD& record);
  bool HasKey() const { return !keys_.empty(); }
  // Takes the next key; empty when none is waiting.
  std::string TakeKey();
  void Clear();

 private:
  void AddCharacter(char32_t ch, WORD repeat);

  std::deque<std::string> keys_;
  // The first half of a character beyond 16 bits, which comes as two
  // key events.
  wchar_t high_surrogate_ = 0;
};

// The console's input buffer, read without waiting.
class ConsoleKeyboard {
 public:
  // The console's keyboard, when the process has a console; null
  // otherwise. Sets the input mode for the run: no line editing, no echo,
  // Ctrl+C to the control handler.
  static std::unique_ptr<ConsoleKeyboard> Open();
  ~ConsoleKeyboard();
  ConsoleKeyboard(const ConsoleKeyboard&) = delete;
  ConsoleKeyboard& operator=(const ConsoleKeyboard&) = delete;

  // Reads the events that wait into the decoder; true when a key waits.
  bool KeyWaiting();
  std::string TakeKey();
  // Drops every waiting key, in the decoder and in the console.
  void Discard();
  // Gives back the input mode of start-up.
  void Restore();

  HANDLE handle() const { return input_; }
  DWORD start_mode() const { return start_mode_; }

 private:
  ConsoleKeyboard(HANDLE input, DWORD start_mode);
  void Pump();

  HANDLE input_;
  DWORD start_mode_;
  bool restored_ = false;
  ConsoleKeyDecoder decoder_;
};

}  // namespace nameseek
