// Drive letters and drive numbers: 1 = A:, 2 = B:, 3 = C: and so on to
// 26 = Z:; the letter of drive number n is the character with code n + 64.
#pragma once

#include <string>
#include <string_view>

namespace nameseek {

inline constexpr int kLastDrive = 26;  // Z:

// The drive number that a one-letter text A to Z names; 0 for any other
// text (a digit, "@", "[", a character beyond ASCII, or several).
inline int DriveNumberOfLetter(std::string_view letter) {
  if (letter.size() != 1 || letter[0] < 'A' || letter[0] > 'Z') return 0;
  return letter[0] - 64;
}

// The letter of drive number `drive` (1 to 26).
inline std::string DriveLetter(int drive) { return std::string(1, static_cast<char>(drive + 64)); }

}  // namespace nameseek
