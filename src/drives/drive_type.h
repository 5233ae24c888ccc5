// What kind a drive is: the network-drive test (IOCTL 4409h) and CD-ROM
// discovery (MSCDEX's installation check), both through the REG block.
#pragma once

#include <string>

#include "console/console.h"

namespace nameseek {

// AX 4409h, BX `drive` (1 = A:), INT 21h. Sets `remote_flag` to 1 when DX
// then has the remote bit; never clears it, on purpose: the flag is the
// caller's, which sets it to 0 before every drive, and a test that cleared
// it would be a second owner. The carry flag is not read: a failed call
// leaves DX as it was, and that value decides.
void IsRemote(Console& console, int drive, int& remote_flag);

// AX 1500h, INT 2Fh; BX and CX are left as the previous call left them.
// When AL is FFh and BL is not 0, `cdrom_drive_name` becomes the letter of
// drive CL (0 = A:) and ":"; otherwise it is not written. A CL beyond Z:
// names no drive and leaves the name alone.
void CdromInfo(Console& console, std::string& cdrom_drive_name);

}  // namespace nameseek
