/*
 * Asks DOS whether a drive is remote and MSCDEX which letter its first CD-ROM drive has. Both
 * results are written only on a positive answer, so the caller must set the starting values.
 */
#include "drives/drive_type.h"

#include "machine/dos_interface.h"
#include "machine/drive_number.h"
#include "machine/regs.h"

namespace nameseek {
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
  // MSCDEX counts its drives from A: = 0.
  const int first_drive = LowByte(regs.cx) + kFirstDrive;
  // CL 3 becomes drive 4, which is D:; CL 26 would be drive 27 and is refused.
  if (!IsDriveNumber(first_drive)) return;
  cdrom_drive_name = DriveNameOf(first_drive);
}

}  // namespace nameseek
