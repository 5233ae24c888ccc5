#include "windows_host/console/console_keys.h"

#include <array>
#include <cstdint>

#include "code_page/code_page.h"

namespace nameseek {
namespace {

// Keys that only change what other keys mean.
bool IsModifierKey(WORD virtual_key) {
  switch (virtual_key) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
    case VK_LWIN:
    case VK_RWIN:
    case VK_LSHIFT:
    case VK_RSHIFT:
    case VK_LCONTROL:
    case VK_RCONTROL:
    case VK_LMENU:
    case VK_RMENU:
      return true;
    default:
      return false;
  }
}

// The keyboard's scan code as the BIOS gives it for an extended key: the
// keys that came after the PC's first keyboard, F11 and F12, have codes
// of the BIOS's own.
uint8_t BiosScanCode(uint8_t scan) {
  constexpr uint8_t kF11 = 0x57, kF12 = 0x58;
  constexpr uint8_t kBiosF11 = 0x85, kBiosF12 = 0x86;
  if (scan == kF11) return kBiosF11;
  if (scan == kF12) return kBiosF12;
  return scan;
}

// The character the PC's keyboard gives for a key that has one though the
// console may report it without (Wine's console gives Escape so), or 0.
char CharacterOfKey(WORD virtual_key) {
  switch (virtual_key) {
    case VK_ESCAPE:
      return 0x1B;
    case VK_RETURN:
      return '\r';
    case VK_BACK:
      return '\b';
    case VK_TAB:
      return '\t';
    default:
      return 0;
  }
}

constexpr DWORD kRunInputMode = ENABLE_PROCESSED_INPUT;
constexpr size_t kRecordsPerRead = 64;

}  // namespace

void ConsoleKeyDecoder::Feed(const INPUT_RECORD& record) {
  if (record.EventType != KEY_EVENT) return;
  const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
  // A character typed as Alt and its code on the number pad comes with
  // the release of Alt.
  const bool alt_code =
      !key.bKeyDown && key.wVirtualKeyCode == VK_MENU && key.uChar.UnicodeChar != 0;
  if (!key.bKeyDown && !alt_code) return;
  // Ctrl+Break goes to the control handler and never to the keys.
  if (key.wVirtualKeyCode == VK_CANCEL) return;
  const WORD repeat = key.wRepeatCount == 0 ? 1 : key.wRepeatCount;
  const auto unit = static_cast<char16_t>(key.uChar.UnicodeChar);
  if (unit >= 0xD800 && unit <= 0xDBFF) {
    high_surrogate_ = static_cast<wchar_t>(unit);
    return;
  }
  if (unit >= 0xDC00 && unit <= 0xDFFF) {
    if (high_surrogate_ != 0) {
      const char32_t ch =
          0x10000 + ((static_cast<char32_t>(high_surrogate_) - 0xD800) << 10) + (unit - 0xDC00);
      high_surrogate_ = 0;
      AddCharacter(ch, repeat);
    }
    return;
  }
  high_surrogate_ = 0;
  if (unit != 0) {
    AddCharacter(unit, repeat);
    return;
  }
  if (IsModifierKey(key.wVirtualKeyCode)) return;
  if (const char ch = CharacterOfKey(key.wVirtualKeyCode); ch != 0) {
    for (WORD i = 0; i < repeat; ++i) keys_.push_back(std::string(1, ch));
    return;
  }
  const auto scan = static_cast<char>(BiosScanCode(key.wVirtualScanCode & 0xFF));
  for (WORD i = 0; i < repeat; ++i) keys_.push_back(std::string{'\0', scan});
}

void ConsoleKeyDecoder::AddCharacter(char32_t ch, WORD repeat) {
  std::string bytes;
  AppendUtf8(bytes, ch);
  for (WORD i = 0; i < repeat; ++i) keys_.push_back(bytes);
}

std::string ConsoleKeyDecoder::TakeKey() {
  if (keys_.empty()) return {};
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

void ConsoleKeyDecoder::Clear() {
  keys_.clear();
  high_surrogate_ = 0;
}

std::unique_ptr<ConsoleKeyboard> ConsoleKeyboard::Open() {
  HANDLE input =
      CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (input == INVALID_HANDLE_VALUE) return nullptr;
  DWORD mode = 0;
  if (!GetConsoleMode(input, &mode)) {
    CloseHandle(input);
    return nullptr;
  }
  return std::unique_ptr<ConsoleKeyboard>(new ConsoleKeyboard(input, mode));
}

ConsoleKeyboard::ConsoleKeyboard(HANDLE input, DWORD start_mode)
    : input_(input), start_mode_(start_mode) {
  SetConsoleMode(input_, kRunInputMode);
}

ConsoleKeyboard::~ConsoleKeyboard() {
  Restore();
  CloseHandle(input_);
}

void ConsoleKeyboard::Restore() {
  if (restored_) return;
  restored_ = true;
  SetConsoleMode(input_, start_mode_);
}

void ConsoleKeyboard::Pump() {
  // A wait of no time is what has some consoles (Wine's on a terminal)
  // read what was typed into the input buffer.
  while (WaitForSingleObject(input_, 0) == WAIT_OBJECT_0) {
    std::array<INPUT_RECORD, kRecordsPerRead> records;
    DWORD got = 0;
    if (!GetNumberOfConsoleInputEvents(input_, &got) || got == 0) return;
    if (!ReadConsoleInputW(input_, records.data(), static_cast<DWORD>(records.size()), &got) ||
        got == 0) {
      return;
    }
    for (DWORD i = 0; i < got; ++i) decoder_.Feed(records[i]);
  }
}

bool ConsoleKeyboard::KeyWaiting() {
  if (!decoder_.HasKey()) Pump();
  return decoder_.HasKey();
}

std::string ConsoleKeyboard::TakeKey() {
  if (!decoder_.HasKey()) Pump();
  return decoder_.TakeKey();
}

void ConsoleKeyboard::Discard() {
  decoder_.Clear();
  FlushConsoleInputBuffer(input_);
}

}  // namespace nameseek
