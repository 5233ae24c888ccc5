/*
 * Recasts Windows cluster and byte counts as a block size with block counts, which the shared
 * geometry functions take.
 */
#include "windows_host/files/drive_space.h"

#include "host_common/drive_geometry.h"

namespace nameseek {

DriveSpace ClassicSpaceOf(const ClusterCounts& counts) {
  FileSystemSize size;
  // Widened first, so the product cannot overflow 32 bits.
  size.block_size = uint64_t{counts.sectors_per_cluster} * counts.bytes_per_sector;
  size.total_blocks = counts.total_clusters;
  size.available_blocks = counts.free_clusters;
  return ClassicGeometry(size);
}

DriveSpace ExtendedSpaceOf(uint64_t cluster_bytes, uint64_t total_bytes, uint64_t free_bytes) {
  FileSystemSize size;
  // Zero must not reach the divisions below.
  size.block_size = cluster_bytes != 0 ? cluster_bytes : 512;
  size.total_blocks = total_bytes / size.block_size;
  size.available_blocks = free_bytes / size.block_size;
  return ExtendedGeometry(size);
}

}  // namespace nameseek
