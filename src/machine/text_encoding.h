// How a machine writes its texts: the names in the DTA, the command tail,
// the keys, the bytes that go to standard output and the characters of the
// display's cells.
#pragma once

#include <cstdint>

namespace nameseek {

enum class TextEncoding : uint8_t {
  // UTF-8, as the hosts' file systems and terminals write names; a byte
  // that is not part of valid UTF-8 stands for itself as a code page 437
  // byte.
  kUtf8,
  // One byte a character, code page 437, as DOS writes names: every byte is
  // a character and every character has a glyph.
  kCodePage437,
};

}  // namespace nameseek
