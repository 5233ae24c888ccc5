#include "drives/drive_type.h"

#include "machine/dos_interface.h"
#include "machine/regs.h"

namespace nameseek {
namespace {

constexpr uint8_t kLastDriveIndex = 25;  // Z:, counted from A: = 0

}  // namespace

void IsRemote(Console& console, int drive, int& remote_flag) {
  console.regs.ax = dos::CallAx(dos::kIoctl, dos::kIoctlIsRemote);
  console.regs.bx = static_cast<uint16_t>(drive);
  console.Intr(dos::kServiceVector);
  if (console.regs.dx & dos::kRemoteDeviceBit) remote_flag = 1;
}

void CdromInfo(Console& console, std::string& cdrom_drive_name) {
  console.regs.ax = dos::kMscdexInstallationCheck;
  console.Intr(dos::kMultiplexVector);
  const Regs& regs = console.regs;
  if (LowByte(regs.ax) != dos::kMscdexInstalled || LowByte(regs.bx) == 0) return;
  const uint8_t first_drive = LowByte(regs.cx);
  if (first_drive > kLastDriveIndex) return;
  cdrom_drive_name = std::string(1, static_cast<char>('A' + first_drive)) + ":";
}

}  // namespace nameseek
