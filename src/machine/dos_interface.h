// The DOS and MSCDEX interface as the program calls it and every machine
// answers it: the interrupt vectors and function numbers, the records the
// services fill, the bits they report and the error codes they return. The
// record a find fills, the DTA, is laid out in dta.h.
#pragma once

#include <cstddef>
#include <cstdint>

namespace nameseek::dos {

// Interrupt vectors.
inline constexpr uint8_t kServiceVector = 0x21;    // DOS: the function in AH
inline constexpr uint8_t kMultiplexVector = 0x2F;  // MSCDEX among others: the call in AX

// INT 21h functions, the number that goes into AH.
inline constexpr uint8_t kDisplayOutput = 0x02;
inline constexpr uint8_t kPrintString = 0x09;
inline constexpr uint8_t kSetDta = 0x1A;
inline constexpr uint8_t kGetDta = 0x2F;
inline constexpr uint8_t kGetVersion = 0x30;
inline constexpr uint8_t kGetFreeSpace = 0x36;
inline constexpr uint8_t kIoctl = 0x44;
inline constexpr uint8_t kResizeMemoryBlock = 0x4A;
inline constexpr uint8_t kFindFirst = 0x4E;
inline constexpr uint8_t kFindNext = 0x4F;
inline constexpr uint8_t kFat32 = 0x73;
// Subfunctions, the number that goes into AL.
inline constexpr uint8_t kIoctlIsRemote = 0x09;
inline constexpr uint8_t kFat32ExtendedFreeSpace = 0x03;

// The AX of a call of `function` (and `subfunction`).
constexpr uint16_t CallAx(uint8_t function, uint8_t subfunction = 0) {
  return static_cast<uint16_t>(function << 8 | subfunction);
}

// The device attribute word of IOCTL 4409h: the drive is remote.
inline constexpr uint16_t kRemoteDeviceBit = 0x1000;

// MSCDEX's installation check (INT 2Fh, AX 1500h), and the AL of its answer
// when MSCDEX is installed.
inline constexpr uint16_t kMscdexInstallationCheck = 0x1500;
inline constexpr uint8_t kMscdexInstalled = 0xFF;

// The record of the extended free-space call (7303h): 2Ch bytes, the
// first two fields words, the others double words, all little-endian.
namespace extended_space {
inline constexpr uint16_t kBytes = 0x2C;
inline constexpr size_t kRecordSize = 0x00;
inline constexpr size_t kVersion = 0x02;
inline constexpr size_t kSectorsPerCluster = 0x04;
inline constexpr size_t kBytesPerSector = 0x08;
inline constexpr size_t kAvailableClusters = 0x0C;
inline constexpr size_t kTotalClusters = 0x10;
inline constexpr size_t kAvailableSectors = 0x14;
inline constexpr size_t kTotalSectors = 0x18;
inline constexpr size_t kAvailableUnits = 0x1C;
inline constexpr size_t kTotalUnits = 0x20;
}  // namespace extended_space

}  // namespace nameseek::dos

namespace nameseek {

// Attribute bits of a directory entry.
inline constexpr uint8_t kAttrReadOnly = 1 << 0;
inline constexpr uint8_t kAttrHidden = 1 << 1;
inline constexpr uint8_t kAttrSystem = 1 << 2;
inline constexpr uint8_t kAttrVolume = 1 << 3;
inline constexpr uint8_t kAttrDirectory = 1 << 4;
inline constexpr uint8_t kAttrArchive = 1 << 5;

// Attribute bits `attribute` with the bits of `bits` cleared.
constexpr uint8_t AttributeWithout(uint8_t attribute, uint8_t bits) {
  return static_cast<uint8_t>(attribute & ~bits);
}

// The masks the program makes its finds with: ordinary files; directories
// as well as ordinary files; every entry but a volume label.
inline constexpr uint8_t kFindOrdinaryFiles = kAttrArchive;
inline constexpr uint8_t kFindDirectories = kAttrDirectory;
inline constexpr uint8_t kFindEveryEntry =
    kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrDirectory | kAttrArchive;

}  // namespace nameseek

// The DOS error codes that the services return in AX when they set the
// carry flag.
namespace nameseek::dos_error {

enum : uint16_t {
  kInvalidFunction = 0x0001,
  kFileNotFound = 0x0002,
  kPathNotFound = 0x0003,
  kInsufficientMemory = 0x0008,
  kInvalidDrive = 0x000F,
  kNoMoreFiles = 0x0012,
};

}  // namespace nameseek::dos_error
