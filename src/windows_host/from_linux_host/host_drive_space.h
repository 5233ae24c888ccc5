// The size and free space of a host file system, told in the cluster
// geometry that the DOS free-space calls answer with.
#pragma once

#include <cstdint>
#include <optional>

#include "machine/dos_machine.h"

namespace nameseek {

// What statvfs tells of a file system: its fragment size and the total
// and available (to an unprivileged user) counts of fragments.
struct FileSystemSize {
  uint64_t block_size = 0;
  uint64_t total_blocks = 0;
  uint64_t available_blocks = 0;
};

// The geometry for the extended free-space call: 512-byte sectors, a
// cluster of one block (at least one sector), doubled until the cluster
// counts fit 32 bits. A file system that reports no blocks at all gets one
// cluster, so a drive that answers is never taken for a missing one.
DriveSpace ExtendedGeometry(const FileSystemSize& size);

// The geometry for the classic call, clamped as DOS clamps a large disk:
// at most 64 sectors of 512 bytes a cluster and 65535 clusters, so the
// byte counts never pass 2 GiB - 32 KiB.
DriveSpace ClassicGeometry(const FileSystemSize& size);

}  // namespace nameseek
