/*
 * Turns a packed date or time word into column text in two ways. One spells the word as binary
 * digit characters, cuts the fields out by position and adds up their weights; the other shifts
 * and masks the word and puts the digits into the caller's array. Both follow the same field
 * layout, so a change to one needs its match in the other.
 */
#include "report/date_time.h"

#include <algorithm>

namespace nameseek {
namespace {

constexpr int kWordBits = 16;
// The highest weight is then 2^62 and the largest sum 2^63 - 1, which int64_t just holds.
constexpr size_t kWeightedDigits = 63;
constexpr int64_t kFirstYear = 1980;

// Characters `first` to `last` of `s`, counted from 1; what of them `s` holds.
std::string Characters(const std::string& s, size_t first, size_t last) {
  // substr throws when its start lies beyond the end; a short string gives an empty field instead,
  // which BitsVal counts as 0.
  if (first > s.size()) return {};
  return s.substr(first - 1, last - first + 1);
}

// At least two decimal digits, "0" in front below 10.
std::string TwoDigits(int64_t value) {
  std::string text = std::to_string(value);
  if (value >= 0 && value < 10) text.insert(0, 1, '0');
  return text;
}

}  // namespace

std::string DigitString(uint16_t word) {
  std::string digits(kWordBits, '0');
  for (int bit = 0; bit < kWordBits; ++bit) {
    if (word & (1u << bit)) digits[static_cast<size_t>(kWordBits - 1 - bit)] = '1';
  }
  return digits;
}

int64_t BitsVal(std::string s) {
  int64_t value = 0;
  const size_t weighted = std::min(s.size(), kWeightedDigits);
  for (size_t exponent = 0; exponent < weighted; ++exponent) {
    if (s[s.size() - 1 - exponent] == '1') value += int64_t{1} << exponent;
  }
  return value;
}

// For example 0101100 0011 11001 is year 44, month 3, day 25: 03/25/2024.
std::string FmtDate(std::string s) {
  const int64_t day = BitsVal(Characters(s, 12, 16));
  const int64_t month = BitsVal(Characters(s, 8, 11));
  const int64_t year = kFirstYear + BitsVal(Characters(s, 1, 7));
  return TwoDigits(month) + "/" + TwoDigits(day) + "/" + std::to_string(year);
}

std::string FmtTime(std::string s) {
  const int64_t minutes = BitsVal(Characters(s, 6, 11));
  const int64_t hours = BitsVal(Characters(s, 1, 5));
  return TwoDigits(hours) + ":" + TwoDigits(minutes);
}

namespace {

// Two decimal digits of a field of at most 7 bits, as TwoDigits writes it
// (a field never reaches 100).
char* PutTwoDigits(int value, char* at) {
  at[0] = static_cast<char>('0' + value / 10);
  at[1] = static_cast<char>('0' + value % 10);
  return at + 2;
}

}  // namespace

std::string_view DateColumnOf(uint16_t word, std::array<char, kDateColumnBytes>& out) {
  const int year = static_cast<int>(kFirstYear) + (word >> 9);  // 1980 to 2107: four digits
  char* at = PutTwoDigits((word >> 5) & 0x0F, out.data());
  *at++ = '/';
  at = PutTwoDigits(word & 0x1F, at);
  *at++ = '/';
  // PutTwoDigits needs values below 100, so the year goes in halves: 2107 as 21 and 07.
  at = PutTwoDigits(year / 100, at);
  PutTwoDigits(year % 100, at);
  // The view points into `out` and is good only while that array lives unchanged.
  return std::string_view(out.data(), out.size());
}

std::string_view TimeColumnOf(uint16_t word, std::array<char, kTimeColumnBytes>& out) {
  char* at = PutTwoDigits(word >> 11, out.data());
  *at++ = ':';
  // Six bits can hold up to 63, and such minutes are shown unchanged.
  PutTwoDigits((word >> 5) & 0x3F, at);
  return std::string_view(out.data(), out.size());
}

}  // namespace nameseek
