// The size and free space of a file system told in the cluster geometry that
// the DOS free-space calls answer with, clamped as DOS clamps a large disk;
// every host answers so.
#pragma once

#include <cstdint>

#include "dos_services/drive_records.h"

namespace nameseek {

// What a host tells of a file system: its block (fragment) size and the
// total and available (to an unprivileged user) counts of blocks.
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

// The answer for a drive whose file system cannot be asked (gone, not
// connected): an empty drive of no clusters.
DriveSpace UnreadableDriveGeometry();

}  // namespace nameseek
