#include "dos_host/display_bytes.h"

#include <gtest/gtest.h>

#include "machine/cell.h"

namespace nameseek::dos_host {
namespace {

TEST(DisplayBytesTest, EveryCodePageByteComesBackAsItself) {
  // The program gives a byte above 7Fh as a raw byte, and the glyphs of the
  // control codes by their Unicode values or as the codes themselves.
  for (unsigned byte = 0; byte < 0x80; ++byte) {
    EXPECT_EQ(DisplayByteOf(static_cast<char32_t>(byte)), byte);
  }
  for (unsigned byte = 0; byte < 0x100; ++byte) {
    EXPECT_EQ(DisplayByteOf(kRawByte + byte), byte);
  }
}

TEST(DisplayBytesTest, CharactersOfTheCodePageByTheirUnicodeValues) {
  struct Case {
    char32_t ch;
    uint8_t byte;
  };
  const Case cases[] = {
      {U'☺', 0x01}, {U'◙', 0x0A}, {U'♪', 0x0D}, {U'←', 0x1B}, {U'▼', 0x1F},
      {U'⌂', 0x7F}, {U'Ç', 0x80}, {U'ü', 0x81}, {U'Ñ', 0xA5}, {U'░', 0xB0},
      {U'╬', 0xCE}, {U'ß', 0xE1}, {U'µ', 0xE6}, {U'■', 0xFE}, {0x00A0, 0xFF},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DisplayByteOf(c.ch), c.byte) << static_cast<uint32_t>(c.ch);
  }
}

TEST(DisplayBytesTest, WhatTheCodePageCannotShowIsAQuestionMark) {
  for (const char32_t ch : {char32_t{0x0080}, char32_t{0x009F}, char32_t{0x20AC}, char32_t{0x4E2D},
                            kWideTail, char32_t{0xFFFD}, char32_t{0x10FFFF}}) {
    EXPECT_EQ(DisplayByteOf(ch), '?') << static_cast<uint32_t>(ch);
  }
}

}  // namespace
}  // namespace nameseek::dos_host
