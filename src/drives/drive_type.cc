#include "drives/drive_type.h"

#include "machine/regs.h"

namespace nameseek {
namespace {

constexpr uint8_t kDosVector = 0x21;
constexpr uint8_t kMultiplexVector = 0x2F;
constexpr uint16_t kIoctlIsRemote = 0x4409;
constexpr uint16_t kMscdexInstallationCheck = 0x1500;
constexpr uint8_t kMscdexInstalled = 0xFF;
constexpr uint8_t kLastDriveIndex = 25;  // Z:, counted from A: = 0

}  // namespace

void IsRemote(Console& console, int drive, int& remote_flag) {
  console.regs.ax = kIoctlIsRemote;
  console.regs.bx = static_cast<uint16_t>(drive);
  console.Intr(kDosVector);
  if (console.regs.dx & kRemoteDeviceBit) remote_flag = 1;
}

void CdromInfo(Console& console, std::string& cdrom_drive_name) {
  console.regs.ax = kMscdexInstallationCheck;
  console.Intr(kMultiplexVector);
  const Regs& regs = console.regs;
  if (LowByte(regs.ax) != kMscdexInstalled || LowByte(regs.bx) == 0) return;
  const uint8_t first_drive = LowByte(regs.cx);
  if (first_drive > kLastDriveIndex) return;
  cdrom_drive_name = std::string(1, static_cast<char>('A' + first_drive)) + ":";
}

}  // namespace nameseek
