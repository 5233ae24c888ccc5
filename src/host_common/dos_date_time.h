// Modification times as a DOS directory entry keeps them: the packed date
// and time words, limited to the years DOS can hold. Every host packs its
// own clock's reading this way.
#pragma once

#include <cstdint>

namespace nameseek {

// A packed DOS date and time. Date: bits 15-9 years since 1980, 8-5 month,
// 4-0 day. Time: bits 15-11 hours, 10-5 minutes, 4-0 seconds divided by two.
struct DosDateTime {
  uint16_t date = 0;
  uint16_t time = 0;
};

// The first and last moments DOS can hold: 01/01/1980 00:00:00 and
// 12/31/2107 23:59:58.
inline constexpr DosDateTime kFirstDosMoment{(1 << 5) | 1, 0};
inline constexpr DosDateTime kLastDosMoment{((2107 - 1980) << 9) | (12 << 5) | 31,
                                            (23 << 11) | (59 << 5) | 29};

// Packs a calendar date and time (year in full, month 1-12). A moment
// before 1980 becomes kFirstDosMoment and one after 2107 kLastDosMoment.
DosDateTime PackDosDateTime(int year, int month, int day, int hour, int minute, int second);

}  // namespace nameseek
