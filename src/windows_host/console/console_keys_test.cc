/*
 * Feeds hand-built console input records to a decoder and compares the keys it gives, so no real
 * console is needed. One helper builds a key event and another runs a list of records through a
 * decoder and drains it; the table test pairs such lists with the keys expected. The test of
 * clearing drives its decoder by hand, since it has to act between events.
 */
#include "windows_host/console/console_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nameseek {
namespace {

// `ch` is one UTF-16 unit, 0 for a key reported without a character. `state` goes into the record,
// but Feed does not read it, which is why Shift+F1 comes out as plain F1.
INPUT_RECORD Key(bool down, WORD virtual_key, WORD scan, wchar_t ch, WORD repeat = 1,
                 DWORD state = 0) {
  INPUT_RECORD record{};
  record.EventType = KEY_EVENT;
  record.Event.KeyEvent.bKeyDown = down;
  record.Event.KeyEvent.wRepeatCount = repeat;
  record.Event.KeyEvent.wVirtualKeyCode = virtual_key;
  record.Event.KeyEvent.wVirtualScanCode = scan;
  record.Event.KeyEvent.uChar.UnicodeChar = ch;
  record.Event.KeyEvent.dwControlKeyState = state;
  return record;
}

// Each list gets a decoder of its own, so half a surrogate pair left by one case cannot join the
// next.
std::vector<std::string> KeysOf(const std::vector<INPUT_RECORD>& records) {
  ConsoleKeyDecoder decoder;
  for (const INPUT_RECORD& r : records) decoder.Feed(r);
  std::vector<std::string> keys;
  while (decoder.HasKey()) keys.push_back(decoder.TakeKey());
  return keys;
}

using Keys = std::vector<std::string>;

TEST(ConsoleKeys, KeyPressesBecomeThePcsKeys) {
  struct Case {
    const char* what;
    std::vector<INPUT_RECORD> records;
    Keys keys;
  };
  // Keys that start with a zero byte need the explicit length 2, or the string would end at the
  // zero. The surrogate case works out as 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, four bytes in
  // UTF-8.
  const Case cases[] = {
      {"a letter, pressed and released",
       {Key(true, 'Y', 0x15, L'y'), Key(false, 'Y', 0x15, L'y')},
       {"y"}},
      {"Shift and a capital",
       {Key(true, VK_SHIFT, 0x2A, 0), Key(true, 'Y', 0x15, L'Y', 1, SHIFT_PRESSED)},
       {"Y"}},
      {"F1", {Key(true, VK_F1, 0x3B, 0)}, {std::string("\0\x3B", 2)}},
      {"F11 and F12, with the BIOS's codes",
       {Key(true, VK_F11, 0x57, 0), Key(true, VK_F12, 0x58, 0)},
       {std::string("\0\x85", 2), std::string("\0\x86", 2)}},
      {"Shift+F1 is F1", {Key(true, VK_F1, 0x3B, 0, 1, SHIFT_PRESSED)}, {std::string("\0\x3B", 2)}},
      {"the up arrow of the cursor block",
       {Key(true, VK_UP, 0x48, 0, 1, ENHANCED_KEY)},
       {std::string("\0\x48", 2)}},
      {"Enter and Escape",
       {Key(true, VK_RETURN, 0x1C, L'\r'), Key(true, VK_ESCAPE, 0x01, 0x1B)},
       {"\r", "\x1B"}},
      {"Escape, Enter, Backspace and Tab as a console reports them without a character",
       {Key(true, VK_ESCAPE, 0x01, 0), Key(true, VK_RETURN, 0x1C, 0), Key(true, VK_BACK, 0x0E, 0),
        Key(true, VK_TAB, 0x0F, 0, 2)},
       {"\x1B", "\r", "\b", "\t", "\t"}},
      {"an accented letter", {Key(true, 0xBA, 0x1A, L'\u00FC')}, {"\xC3\xBC"}},
      {"a held key repeats", {Key(true, 'N', 0x31, L'n', 3)}, {"n", "n", "n"}},
      {"a character beyond 16 bits comes in two events",
       {Key(true, 0, 0, 0xD83D), Key(true, 0, 0, 0xDE00)},
       {"\xF0\x9F\x98\x80"}},
      {"a character typed as its code with Alt",
       {Key(true, VK_MENU, 0x38, 0), Key(false, VK_MENU, 0x38, L'\u00E9')},
       {"\xC3\xA9"}},
      {"lone modifiers", {Key(true, VK_CONTROL, 0x1D, 0), Key(true, VK_CAPITAL, 0x3A, 0)}, {}},
      {"Ctrl+Break never reaches the keys",
       {Key(true, VK_CANCEL, 0x46, 0, 1, LEFT_CTRL_PRESSED)},
       {}},
  };
  for (const Case& c : cases) EXPECT_EQ(KeysOf(c.records), c.keys) << c.what;
}

TEST(ConsoleKeys, EventsThatAreNoKeysGiveNone) {
  INPUT_RECORD mouse{};
  mouse.EventType = MOUSE_EVENT;
  INPUT_RECORD resize{};
  resize.EventType = WINDOW_BUFFER_SIZE_EVENT;
  INPUT_RECORD focus{};
  focus.EventType = FOCUS_EVENT;
  EXPECT_EQ(KeysOf({mouse, resize, focus}), Keys{});
}

TEST(ConsoleKeys, ClearDropsEveryWaitingKey) {
  // Clear must forget the stored high surrogate as well as the queue: if it stayed, 0xDE00 would
  // complete U+1F600 and that key would come out before "b".
  ConsoleKeyDecoder decoder;
  decoder.Feed(Key(true, 'A', 0x1E, L'a'));
  decoder.Feed(Key(true, 0, 0, 0xD83D));  // half a character
  decoder.Clear();
  EXPECT_FALSE(decoder.HasKey());
  decoder.Feed(Key(true, 0, 0, 0xDE00));  // the other half, alone: no key
  decoder.Feed(Key(true, 'B', 0x30, L'b'));
  EXPECT_EQ(decoder.TakeKey(), "b");
  EXPECT_EQ(decoder.TakeKey(), "");
}

}  // namespace
}  // namespace nameseek
