#include "windows_host/io/utf16.h"

#include <gtest/gtest.h>

namespace nameseek {
namespace {

TEST(Utf16, NamesSurviveTheRoundTrip) {
  struct Case {
    std::wstring utf16;
    std::string utf8;
  };
  const Case cases[] = {
      {L"PLAIN.TXT", "PLAIN.TXT"},
      {L"\u00FC\u00E9", "\xC3\xBC\xC3\xA9"},
      {L"\u65E5\u672C", "\xE6\x97\xA5\xE6\x9C\xAC"},
      {L"\xD83D\xDE00", "\xF0\x9F\x98\x80"},  // a pair: one character beyond 16 bits
      // Windows names may hold lone surrogates: carried as their three bytes.
      {L"a\xD800z", "a\xED\xA0\x80z"},
      {L"a\xDC00", "a\xED\xB0\x80"},
      {L"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8Of(c.utf16), c.utf8) << c.utf8;
    EXPECT_EQ(Utf16Of(c.utf8), c.utf16) << c.utf8;
  }
}

TEST(Utf16, BytesThatAreNoCharacterBecomeTheReplacement) {
  EXPECT_EQ(Utf16Of("a\xFF"
                    "b"),
            L"a\uFFFDb");
  EXPECT_EQ(Utf16Of("\xC3"), L"\uFFFD");                                // cut short
  EXPECT_EQ(Utf16Of("\xC0\xAF"), L"\uFFFD\uFFFD");                      // overlong
  EXPECT_EQ(Utf16Of("\xF4\x90\x80\x80"), L"\uFFFD\uFFFD\uFFFD\uFFFD");  // past U+10FFFF
}

}  // namespace
}  // namespace nameseek
