// The size and free space of a drive, asked of DOS through the REG block:
// the classic free-space call (INT 21h function 36h) with its register
// behaviour, and the extended call (7303h) that gives a large drive's true
// byte counts.
#pragma once

#include <cstdint>

#include "console/console.h"
#include "machine/far_ptr.h"

namespace nameseek {

// A cluster count as the classic call carries it: the slot read as signed
// 16-bit, with 65536 added when that is below 0 (FFFFh counts 65535).
int64_t ClusterCount(uint16_t slot);

// What the disk-space query learns of a drive.
struct DiskSpaceAnswer {
  // False when AX read -1 after the classic call (no such drive).
  bool drive_exists = false;
  // Bytes per sector (CX) x sectors per cluster (AX) x total clusters (DX
  // corrected), from the slots as the call left them; or the extended
  // call's true total when the drive exists and that call answers.
  int64_t total_bytes = 0;
};

// The disk-space queries of one run. The extended call uses a REG block of
// its own and buffers reserved once in the machine's memory, so the
// console's REG block holds exactly what the classic calls leave there.
class DiskSpace {
 public:
  explicit DiskSpace(Console& console);

  // The disk-space query of drive `drive` (1 = A:): AX 3600h and DX drive,
  // BX and CX left as the previous call left them.
  DiskSpaceAnswer Query(int drive);

  // The free bytes of drive `drive`: AX 3600h, BX 0, CX 0, DX drive, then
  // AX x CX x corrected BX (or the extended call's true count). When AX
  // reads -1 it takes the access-error exit: "Error accessing drive " and
  // the letter on the output stream, a beep, and the end of the program.
  int64_t FreeBytes(int drive);

 private:
  // True sizes of a drive from INT 21h 7303h.
  struct ExtendedAnswer {
    int64_t total_bytes = 0;
    int64_t free_bytes = 0;
  };
  bool AskExtended(int drive, ExtendedAnswer& answer);
  [[noreturn]] void AccessErrorExit(int drive);

  Console& console_;
  FarPtr drive_string_;
  FarPtr buffer_;
};

}  // namespace nameseek
