// What a host's drives answer to the DOS calls about drives: free space,
// the remote test and MSCDEX. The drives of both hosts give these answers,
// and the host core passes the DOS services' questions on to them.
#pragma once

#include <cstdint>
#include <optional>

#include "dos_services/drive_records.h"

namespace nameseek {

class DriveAnswers {
 public:
  virtual ~DriveAnswers() = default;

  // Free space for INT 21h 36h (values clamped to 16 bits) and 7303h;
  // nothing for a drive that does not answer (DOS's invalid drive).
  virtual std::optional<DriveSpace> ClassicSpace(int drive) = 0;
  virtual std::optional<DriveSpace> ExtendedSpace(int drive) = 0;
  // IOCTL 4409h's device attribute word (DeviceAttributesOf the drive's
  // kind); nothing for a drive that does not exist.
  virtual std::optional<uint16_t> DeviceAttributes(int drive) = 0;
  // MSCDEX's answer; nothing when there is no CD-ROM drive.
  virtual std::optional<MscdexAnswer> Mscdex() = 0;
};

}  // namespace nameseek
