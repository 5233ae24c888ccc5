// Drive numbers and drive letters as DOS counts them: 1 = A:, 2 = B:,
// 3 = C: and so on to 26 = Z:. In a call, drive 0 is the current drive.
// Every part of the program and every machine counts drives with these.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace nameseek {

inline constexpr int kFirstDrive = 1;  // A:
inline constexpr int kDriveC = 3;      // C:, the first hard disk
inline constexpr int kLastDrive = 26;  // Z:
// The size of a table indexed by drive number: slot 0 (unused) to Z:.
inline constexpr size_t kDriveSlots = kLastDrive + 1;

// A table with a slot for each drive number, indexed by the number itself
// as the program counts drives, in an int.
template <typename T>
struct DriveTable : std::array<T, kDriveSlots> {
  constexpr T& operator[](int drive) { return Slots::operator[](static_cast<size_t>(drive)); }
  constexpr const T& operator[](int drive) const {
    return Slots::operator[](static_cast<size_t>(drive));
  }

 private:
  using Slots = std::array<T, kDriveSlots>;
};

// True for the numbers of the drives A: to Z:.
constexpr bool IsDriveNumber(int drive) { return drive >= kFirstDrive && drive <= kLastDrive; }

// The drive number that letter `letter` names, in either case; 0 for any
// other character.
constexpr int DriveNumberOfLetter(char letter) {
  if (letter >= 'a' && letter <= 'z') return letter - 'a' + kFirstDrive;
  if (letter >= 'A' && letter <= 'Z') return letter - 'A' + kFirstDrive;
  return 0;
}

// The drive number that a one-letter text names; 0 for any other text (a
// digit, "@", "[", a character beyond ASCII, or several).
constexpr int DriveNumberOfText(std::string_view text) {
  return text.size() == 1 ? DriveNumberOfLetter(text[0]) : 0;
}

// The upper-case letter of drive number `drive` (1 to 26): the character
// with code drive + 64.
constexpr char DriveLetterOf(int drive) { return static_cast<char>('A' + drive - kFirstDrive); }

// The drive's name as DOS writes it: "C:".
inline std::string DriveNameOf(int drive) { return {DriveLetterOf(drive), ':'}; }

// The drive's root directory as DOS writes it: "C:\".
inline std::string DriveRootOf(int drive) { return DriveNameOf(drive) + '\\'; }

}  // namespace nameseek
