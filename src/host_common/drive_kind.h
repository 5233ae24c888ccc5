// The kinds of drive the program treats differently, and the DOS answers
// that each kind gives on every host: the device attribute word of IOCTL
// 4409h, and MSCDEX's count of the CD-ROM drives.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "dos_services/drive_records.h"

namespace nameseek {

enum class DriveKind {
  kLocal,   // searched
  kRemote,  // a network drive: skipped unless named
  kCdrom,   // asked about before it is searched
};

// The device attribute word of a drive of `kind`. DOS reports the drives
// that MSCDEX serves as remote, as it reports network drives.
uint16_t DeviceAttributesOf(DriveKind kind);

// MSCDEX's answer on a machine where `kind_of(drive)` is the kind of each
// drive (nothing where there is no drive): the count of the CD-ROM drives
// and the first of them (0 = A:); nothing when there is none.
std::optional<MscdexAnswer> MscdexAnswerOf(
    const std::function<std::optional<DriveKind>(int drive)>& kind_of);

}  // namespace nameseek
