// Layout of the disk transfer area (DTA): the record that a find fills.
//
// The classic record is 43 bytes. On a host with long names the name field
// is longer, and the high half of a 64-bit size
// follows it; every classic offset stays where it was.
#pragma once

#include <cstddef>
#include <cstdint>

#include "machine/dos_interface.h"  // the attribute bits of the attribute byte

namespace nameseek::dta {

// Scan state that DOS keeps between find first and find next. The program
// never reads or writes it.
inline constexpr size_t kReserved = 0x00;
inline constexpr size_t kReservedBytes = 0x15;
// Attribute byte of the entry.
inline constexpr size_t kAttribute = 0x15;
// Time word: bits 15-11 hours, 10-5 minutes, 4-0 seconds / 2.
inline constexpr size_t kTime = 0x16;
// Date word: bits 15-9 years since 1980, 8-5 month, 4-0 day.
inline constexpr size_t kDate = 0x18;
// Size in bytes, low 32 bits, little-endian.
inline constexpr size_t kSizeLow = 0x1A;
// NUL-terminated name.
inline constexpr size_t kName = 0x1E;
// The classic name field: 8.3 name, dot and NUL.
inline constexpr size_t kClassicNameBytes = 13;
// The longest name a host returns: on Linux a FUSE file system's (1,024
// bytes; other file systems stop at 255); on Windows 255 UTF-16 units, at
// most 765 bytes.
inline constexpr size_t kLongestHostName = 1024;
// The most bytes one byte of a host name takes in its DOS name: a "" has
// a stand-in of three.
inline constexpr size_t kMostDosBytesPerHostByte = 3;
// What a DOS name may have beyond its host name's form: "~" and a number
// of up to ten digits, which a name that another one upper-cases alike
// gets.
inline constexpr size_t kMostSuffixBytes = 11;
// The long name field and its NUL: the DOS name of the longest host name,
// however it is made.
inline constexpr size_t kLongNameBytes =
    kLongestHostName * kMostDosBytesPerHostByte + kMostSuffixBytes + 1;
// Size in bytes, high 32 bits, little-endian.
inline constexpr size_t kSizeHigh = kName + kLongNameBytes;
// Whole record.
inline constexpr size_t kBytes = kSizeHigh + 4;

}  // namespace nameseek::dta
