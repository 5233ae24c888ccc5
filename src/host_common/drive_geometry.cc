// Free space in DOS cluster geometry.
#include "host_common/drive_geometry.h"

#include <algorithm>
#include <limits>

namespace nameseek {
namespace {

constexpr uint64_t kSectorBytes = 512;
constexpr uint64_t kClassicMostSectorsPerCluster = 64;
constexpr uint64_t kClassicMostClusters = 0xFFFF;

// A product past 64 bits becomes the largest value, so that huge block counts read as a very large
// disk and do not wrap round to a small one.
uint64_t SaturatingProduct(uint64_t a, uint64_t b) {
  uint64_t product;
  if (__builtin_mul_overflow(a, b, &product)) return std::numeric_limits<uint64_t>::max();
  return product;
}

struct Bytes {
  uint64_t total;
  uint64_t free;
};

Bytes BytesOf(const FileSystemSize& size) {
  uint64_t total = SaturatingProduct(size.total_blocks, size.block_size);
  uint64_t free = std::min(total, SaturatingProduct(size.available_blocks, size.block_size));
  return {total, free};
}

// A block under 512 bytes divides to 0, and the callers divide by the cluster's size, hence the
// floor of one sector; 4096-byte blocks give 8.
uint64_t StartingSectorsPerCluster(const FileSystemSize& size) {
  return std::max<uint64_t>(1, size.block_size / kSectorBytes);
}

DriveSpace SpaceOf(const Bytes& bytes, uint64_t sectors_per_cluster, uint64_t most_clusters) {
  uint64_t cluster_bytes = sectors_per_cluster * kSectorBytes;
  DriveSpace space;
  space.bytes_per_sector = kSectorBytes;
  space.sectors_per_cluster = static_cast<uint32_t>(sectors_per_cluster);
  // A file system that says it has no blocks (some FUSE file systems do
  // not count) is still there: it gets one cluster.
  space.total_clusters =
      static_cast<uint32_t>(std::clamp<uint64_t>(bytes.total / cluster_bytes, 1, most_clusters));
  space.free_clusters =
      static_cast<uint32_t>(std::min<uint64_t>(bytes.free / cluster_bytes, space.total_clusters));
  return space;
}

}  // namespace

DriveSpace ExtendedGeometry(const FileSystemSize& size) {
  Bytes bytes = BytesOf(size);
  uint64_t sectors_per_cluster = StartingSectorsPerCluster(size);
  constexpr uint64_t kMostClusters = std::numeric_limits<uint32_t>::max();
  // For 32 TiB in 4096-byte blocks, 8 sectors give 2^33 clusters and 16 give 2^32, still one too
  // many, so the loop stops at 32 sectors and 2^31 clusters.
  while (bytes.total / (sectors_per_cluster * kSectorBytes) > kMostClusters) {
    sectors_per_cluster *= 2;
  }
  return SpaceOf(bytes, sectors_per_cluster, kMostClusters);
}

DriveSpace ClassicGeometry(const FileSystemSize& size) {
  Bytes bytes = BytesOf(size);
  uint64_t sectors_per_cluster =
      std::min(StartingSectorsPerCluster(size), kClassicMostSectorsPerCluster);
  // For 1 GiB in 4096-byte blocks, 8 sectors give 262144 clusters and 32 give 65536, one too many,
  // so it ends at 64 with 32768. A disk still too large at 64 sectors has its count clamped by
  // SpaceOf.
  while (sectors_per_cluster < kClassicMostSectorsPerCluster &&
         bytes.total / (sectors_per_cluster * kSectorBytes) > kClassicMostClusters) {
    sectors_per_cluster = std::min(sectors_per_cluster * 2, kClassicMostSectorsPerCluster);
  }
  return SpaceOf(bytes, sectors_per_cluster, kClassicMostClusters);
}

// Does not go through SpaceOf, whose lower limit would give this drive one cluster.
DriveSpace UnreadableDriveGeometry() {
  DriveSpace space;
  space.bytes_per_sector = kSectorBytes;
  space.sectors_per_cluster = 1;
  return space;
}

}  // namespace nameseek
