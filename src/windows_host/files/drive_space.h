// A Windows drive's size and free space, told in the cluster geometry that
// the DOS free-space calls answer with, clamped as DOS clamps a large disk
// (as host_common/drive_geometry.h clamps a Linux file system's).
#pragma once

#include <cstdint>

#include "dos_services/drive_records.h"

namespace nameseek {

// What GetDiskFreeSpaceW reports of a drive (free clusters: those the
// user may fill).
struct ClusterCounts {
  uint32_t sectors_per_cluster = 0;
  uint32_t bytes_per_sector = 0;
  uint32_t free_clusters = 0;
  uint32_t total_clusters = 0;
};

// The classic answer: at most 64 sectors of 512 bytes a cluster and 65535
// clusters, so the byte counts never pass 2 GiB - 32 KiB.
DriveSpace ClassicSpaceOf(const ClusterCounts& counts);

// The extended answer, from GetDiskFreeSpaceExW's byte counts (free: the
// bytes the user may fill) in clusters of `cluster_bytes` (512 when not
// known), made larger until the counts fit 32 bits.
DriveSpace ExtendedSpaceOf(uint64_t cluster_bytes, uint64_t total_bytes, uint64_t free_bytes);

}  // namespace nameseek
