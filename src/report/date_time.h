// The date and time columns of a hit line, cut by character position out
// of the packed DOS date and time words written as strings of binary
// digits.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace nameseek {

// The 16 bits of `word` as "0" and "1" characters, bit 15 first.
std::string DigitString(uint16_t word);

// The value of a string of binary digits, its last character weighing 1:
// each "1" adds its weight, every other character counts as a 0 digit. Only
// the last 63 characters carry weight; characters before them add nothing.
int64_t BitsVal(std::string s);

// The date column MM/DD/YYYY of a date word's digit string: the month from
// characters 8 to 11, the day from 12 to 16, 1980 plus the year from 1 to 7.
// Values are shown as stored (a month of 0 is "00").
std::string FmtDate(std::string s);

// The time column HH:MM of a time word's digit string: the hours from
// characters 1 to 5, the minutes from 6 to 11; the seconds are not shown.
std::string FmtTime(std::string s);

// The columns of a date or time word made straight from its bits, for
// every hit line: the texts of FmtDate(DigitString(word)) and
// FmtTime(DigitString(word)), put into `out`, which they fill at most.
inline constexpr size_t kDateColumnBytes = 10;  // MM/DD/YYYY
inline constexpr size_t kTimeColumnBytes = 5;   // HH:MM
std::string_view DateColumnOf(uint16_t word, std::array<char, kDateColumnBytes>& out);
std::string_view TimeColumnOf(uint16_t word, std::array<char, kTimeColumnBytes>& out);

}  // namespace nameseek
