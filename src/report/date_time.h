// The date and time columns of a hit line, cut by character position out
// of the packed DOS date and time words written as strings of binary
// digits.
#pragma once

#include <cstdint>
#include <string>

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

}  // namespace nameseek
