// The records of the DOS calls about drives, as a machine fills them in:
// a drive's free-space geometry and MSCDEX's answer. Every machine gives
// them; a host's drives make them without the rest of the DOS services.
#pragma once

#include <cstdint>

namespace nameseek {

// A drive's geometry as the free-space calls report it. The classic call
// (36h) carries each value in 16 bits; the extended call (7303h) in 32.
struct DriveSpace {
  uint32_t sectors_per_cluster = 0;
  uint32_t bytes_per_sector = 0;
  uint32_t free_clusters = 0;
  uint32_t total_clusters = 0;
};

// The answer of MSCDEX to its installation check.
struct MscdexAnswer {
  uint8_t al = 0xFF;  // FFh: installed
  uint16_t bx = 0;    // number of CD-ROM drive letters
  uint16_t cx = 0;    // first CD-ROM drive, 0 = A:
};

}  // namespace nameseek
