/*
 * Checks the decoding of terminal bytes into PC keys, both for input that arrives whole and for
 * input that comes in pieces. The table of cases goes through one helper that feeds, completes and
 * then drains a fresh decoder, so no state passes from one case to the next. The tests after it
 * drive a decoder step by step, because what they check lies between the calls: bytes still held
 * back, a cursor report kept apart from the keys, and the effect of clearing.
 */
#include "host_common/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nameseek {
namespace {

// The braces give a string of exactly two chars, NUL included; built from a plain literal it would
// end at the NUL and be empty.
std::string Extended(int scan) { return std::string{'\0', static_cast<char>(scan)}; }

// Feeds `bytes` in one piece, completes what is cut short (the key
// time-out has passed) and takes every key.
std::vector<std::string> KeysOf(std::string_view bytes) {
  KeyDecoder decoder;
  decoder.Feed(bytes);
  // Without this a trailing ESC or cut sequence would stay pending, and its keys would be missing
  // from the result.
  decoder.CompletePartial();
  std::vector<std::string> keys;
  while (decoder.HasKey()) keys.push_back(decoder.TakeKey());
  return keys;
}

struct KeyCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> keys;
};

class KeyDecoding : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyDecoding, GivesThePcKeys) { EXPECT_EQ(KeysOf(GetParam().bytes), GetParam().keys); }

// In the cut CSI case only the ESC is taken as a key at first; the rest is then parsed afresh as
// ordinary bytes. Function key numbers skip 16, so 15 gives 59 + 4 = 63 and 17 gives 59 + 5 = 64.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyDecoding,
    ::testing::Values(
        KeyCase{"Letters", "yN", {"y", "N"}},
        KeyCase{"Utf8CharacterIsOneKey",
                "\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80",
                {"\xC3\xBC", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"}},
        KeyCase{"InvalidUtf8ByteIsAKeyOfItsOwn", "\xC3y\x80", {"\xC3", "y", "\x80"}},
        KeyCase{"OverlongFormIsBytes", "\xC0\xAF", {"\xC0", "\xAF"}},
        KeyCase{"EnterAsCr", "\r", {"\r"}}, KeyCase{"EnterAsLf", "\n", {"\r"}},
        KeyCase{"EscapeAlone", "\x1b", {"\x1b"}}, KeyCase{"EscapeThenKey", "\x1bx", {"\x1b", "x"}},
        KeyCase{"TwoEscapes", "\x1b\x1b", {"\x1b", "\x1b"}},
        KeyCase{"BackspaceIsEight", "\x7f", {"\b"}},
        KeyCase{"NulIsCtrl2", std::string(1, '\0'), {Extended(3)}},
        KeyCase{"ArrowsCsi",
                "\x1b[A\x1b[B\x1b[C\x1b[D",
                {Extended(72), Extended(80), Extended(77), Extended(75)}},
        KeyCase{"ArrowsSs3", "\x1bOA\x1bOD", {Extended(72), Extended(75)}},
        KeyCase{"HomeEnd",
                "\x1b[H\x1b[F\x1bOH\x1b[1~\x1b[4~",
                {Extended(71), Extended(79), Extended(71), Extended(71), Extended(79)}},
        KeyCase{"EditingKeys",
                "\x1b[2~\x1b[3~\x1b[5~\x1b[6~",
                {Extended(82), Extended(83), Extended(73), Extended(81)}},
        KeyCase{"F1Forms", "\x1bOP\x1b[11~\x1b[[A", {Extended(59), Extended(59), Extended(59)}},
        KeyCase{"FunctionKeysCsi",
                "\x1b[15~\x1b[17~\x1b[21~\x1b[23~\x1b[24~",
                {Extended(63), Extended(64), Extended(68), Extended(133), Extended(134)}},
        KeyCase{"F4Ss3", "\x1bOS", {Extended(62)}},
        KeyCase{"ModifiersGiveThePlainKey",
                "\x1b[1;5A\x1b[1;2P\x1b[24;3~",
                {Extended(72), Extended(59), Extended(134)}},
        KeyCase{"UnknownSequencesAreDropped", "\x1b[200~a\x1b[?1;2cb", {"a", "b"}},
        KeyCase{"CutCsiGivesItsBytes", "\x1b[1;", {"\x1b", "[", "1", ";"}}),
    [](const ::testing::TestParamInfo<KeyCase>& case_info) { return case_info.param.name; });

TEST(KeyDecoder, SequencesWaitForTheirLastByte) {
  KeyDecoder decoder;
  decoder.Feed("\x1b");
  EXPECT_FALSE(decoder.HasKey());
  EXPECT_TRUE(decoder.HasPartial());
  decoder.Feed("[");
  EXPECT_FALSE(decoder.HasKey());
  decoder.Feed("A");
  EXPECT_EQ(decoder.TakeKey(), Extended(72));
  EXPECT_FALSE(decoder.HasPartial());

  // E2 claims three bytes and two are here, so the decoder waits instead of giving them as single
  // keys.
  decoder.Feed("\xE2\x82");
  EXPECT_FALSE(decoder.HasKey());
  decoder.Feed("\xAC");
  EXPECT_EQ(decoder.TakeKey(), "\xE2\x82\xAC");
}

TEST(KeyDecoder, CursorReportIsNotAKeyWhenExpected) {
  KeyDecoder decoder;
  decoder.ExpectCursorReport();
  decoder.Feed("n\x1b[12;40Ry");
  EXPECT_EQ(decoder.TakeCursorReport(), (CursorPos{12, 40}));
  EXPECT_EQ(decoder.TakeKey(), "n");
  EXPECT_EQ(decoder.TakeKey(), "y");
  EXPECT_FALSE(decoder.HasKey());
  // Only one answer is expected: the same bytes later are Shift+F3.
  decoder.Feed("\x1b[1;2R");
  // The final R now names a key: 59 + 2 = 61.
  EXPECT_EQ(decoder.TakeKey(), Extended(61));
}

TEST(KeyDecoder, ClearDropsKeysAndCutSequences) {
  KeyDecoder decoder;
  // Leaves two whole keys queued and a CSI start pending, so Clear has both stores to empty.
  decoder.Feed("ab\x1b[");
  decoder.Clear();
  EXPECT_FALSE(decoder.HasKey());
  EXPECT_FALSE(decoder.HasPartial());
  EXPECT_EQ(decoder.TakeKey(), "");
}

}  // namespace
}  // namespace nameseek
