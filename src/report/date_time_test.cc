/*
 * Pins the conversion of packed 16-bit date and time words into text. The digit strings and the
 * values read back from them are checked first, then the date and time texts built on those
 * strings. The last test uses that route as the reference for the direct column functions,
 * comparing the two on every possible word.
 */
#include "report/date_time.h"

#include <gtest/gtest.h>

namespace nameseek {
namespace {

TEST(DateTimeTest, DigitStringHoldsSixteenBitsFromBitFifteenDown) {
  EXPECT_EQ(DigitString(0), "0000000000000000");
  EXPECT_EQ(DigitString(1), "0000000000000001");
  EXPECT_EQ(DigitString(0x8000), "1000000000000000");
  // The digits are not the same read backwards, so a reversed bit order would fail here.
  EXPECT_EQ(DigitString(0xA5C3), "1010010111000011");
  EXPECT_EQ(DigitString(0xFFFF), "1111111111111111");
}

// A character other than 1 keeps its place but adds nothing: in "1x1" the ones weigh 4 and 1,
// which gives 5.
TEST(DateTimeTest, BitsValCountsOnlyOnesFromTheLastCharacter) {
  struct Case {
    std::string digits;
    int64_t value;
  } const cases[] = {
      {"", 0},
      {"0", 0},
      {"1", 1},
      {"10", 2},
      {"0001011", 11},
      {"1111111", 127},
      {"1x1", 5},
      {"2 1", 1},
      {"1111111111111111", 65535},
      {std::string(63, '1'), INT64_MAX},
      {"1" + std::string(63, '0'), 0},  // a weight beyond 63 digits adds nothing
  };
  for (const Case& c : cases) EXPECT_EQ(BitsVal(c.digits), c.value) << c.digits;
}

// Date words: bits 15-9 years since 1980, 8-5 month, 4-0 day.
TEST(DateTimeTest, FmtDateShowsTheFieldsAsStored) {
  // Month 15 goes through unchecked, and the year is 1980 plus the field: 1980 + 127 = 2107.
  struct Case {
    uint16_t word;
    std::string_view date;
  } const cases[] = {
      {0, "00/00/1980"},
      {(11 << 9) | (4 << 5) | 9, "04/09/1991"},
      {(44 << 9) | (12 << 5) | 31, "12/31/2024"},
      {(127 << 9) | (15 << 5) | 31, "15/31/2107"},
      {(20 << 9) | (10 << 5) | 1, "10/01/2000"},
  };
  for (const Case& c : cases) EXPECT_EQ(FmtDate(DigitString(c.word)), c.date) << c.word;
}

// Time words: bits 15-11 hours, 10-5 minutes, 4-0 seconds / 2.
TEST(DateTimeTest, FmtTimeShowsHoursAndMinutesOnly) {
  struct Case {
    uint16_t word;
    std::string_view time;
  } const cases[] = {
      {0, "00:00"},
      {5 << 11, "05:00"},
      {(23 << 11) | (59 << 5) | 29, "23:59"},  // 23:59:58
      {16 << 11, "16:00"},                     // bit 15 set
      {(31 << 11) | (63 << 5) | 31, "31:63"},  // out-of-range fields as stored
      {(9 << 11) | (7 << 5), "09:07"},
  };
  for (const Case& c : cases) EXPECT_EQ(FmtTime(DigitString(c.word)), c.time) << c.word;
}

TEST(DateTimeTest, ColumnsOfEveryWordAreThoseOfItsDigitString) {
  std::array<char, kDateColumnBytes> date{};
  std::array<char, kTimeColumnBytes> time{};
  // The counter is wider than the word: a 16-bit one would wrap from FFFFh to 0 and never end the
  // loop.
  for (uint32_t word = 0; word <= 0xFFFF; ++word) {
    const auto w = static_cast<uint16_t>(word);
    ASSERT_EQ(DateColumnOf(w, date), FmtDate(DigitString(w))) << word;
    ASSERT_EQ(TimeColumnOf(w, time), FmtTime(DigitString(w))) << word;
  }
}

}  // namespace
}  // namespace nameseek
