#include "host_common/drive_kind.h"

#include "machine/dos_interface.h"
#include "machine/drive_number.h"

namespace nameseek {
namespace {

// The word of a local disk: bit 6, the drive takes the generic IOCTL
// calls; the remote bit clear.
constexpr uint16_t kLocalDeviceAttributes = 0x0040;

}  // namespace

uint16_t DeviceAttributesOf(DriveKind kind) {
  return kind == DriveKind::kLocal ? kLocalDeviceAttributes : dos::kRemoteDeviceBit;
}

std::optional<MscdexAnswer> MscdexAnswerOf(
    const std::function<std::optional<DriveKind>(int drive)>& kind_of) {
  MscdexAnswer answer;
  for (int drive = kFirstDrive; drive <= kLastDrive; ++drive) {
    if (kind_of(drive) != DriveKind::kCdrom) continue;
    if (answer.bx == 0) answer.cx = static_cast<uint16_t>(drive - kFirstDrive);
    ++answer.bx;
  }
  if (answer.bx == 0) return std::nullopt;
  return answer;
}

}  // namespace nameseek
