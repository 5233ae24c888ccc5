/*
 * Checks how file system sizes become DOS drive geometries, and that the host's statvfs can supply
 * such sizes. The first test compares exact answers, the second checks limits that must hold for
 * extreme sizes, and the third asks about real paths. The classic and the extended geometry are
 * computed from the same size throughout, so that their differences show.
 */
#include "linux_host/drives/host_drive_space.h"

#include <gtest/gtest.h>

#include <string>

namespace nameseek {
namespace {

constexpr uint64_t kGiB = 1ull << 30;
constexpr uint64_t kTiB = 1ull << 40;

// Widened before the first multiplication, so that the product is formed in 64 bits and a large
// drive does not wrap.
uint64_t TotalBytes(const DriveSpace& s) {
  return uint64_t{s.bytes_per_sector} * s.sectors_per_cluster * s.total_clusters;
}
uint64_t FreeBytes(const DriveSpace& s) {
  return uint64_t{s.bytes_per_sector} * s.sectors_per_cluster * s.free_clusters;
}

// Mind the order in the rows: a FileSystemSize gives total before available blocks, a DriveSpace
// gives free before total clusters.
struct Case {
  const char* what;
  FileSystemSize size;
  DriveSpace classic;
  DriveSpace extended;
};

TEST(HostDriveSpaceTest, TellsSizesInClusters) {
  // In the 3 GiB row a classic cluster is 64 * 512 = 32768 bytes. The free 1 GiB makes 32768
  // clusters and fits, while the total would be 98304 and is held at 65535. In the 64 KiB row a
  // block is 128 sectors, so each becomes two classic clusters: 1000 blocks give 2000.
  const Case cases[] = {
      {"a small disk of 4 KiB blocks",
       {4096, 25600, 12800},  // 100 MiB, half free
       {8, 512, 12800, 25600},
       {8, 512, 12800, 25600}},
      {"a 1 TiB disk: the classic answer is clamped, the extended one is not",
       {4096, kTiB / 4096, kTiB / 4096 / 4},
       {64, 512, 65535, 65535},
       {8, 512, static_cast<uint32_t>(kTiB / 4096 / 4), static_cast<uint32_t>(kTiB / 4096)}},
      {"a 3 GiB disk with 1 GiB free: only the total is clamped",
       {4096, 3 * kGiB / 4096, kGiB / 4096},
       {64, 512, 32768, 65535},
       {8, 512, static_cast<uint32_t>(kGiB / 4096), static_cast<uint32_t>(3 * kGiB / 4096)}},
      {"64 KiB blocks: at most 64 sectors a cluster in the classic answer",
       {65536, 1000, 10},
       {64, 512, 20, 2000},
       {128, 512, 10, 1000}},
      {"blocks smaller than a sector", {256, 10000, 100}, {1, 512, 50, 5000}, {1, 512, 50, 5000}},
      {"a file system that counts no blocks is still there",
       {4096, 0, 0},
       {8, 512, 0, 1},
       {8, 512, 0, 1}},
      {"a full disk", {1024, 2048, 0}, {2, 512, 0, 2048}, {2, 512, 0, 2048}},
  };
  for (const Case& c : cases) {
    DriveSpace classic = ClassicGeometry(c.size);
    DriveSpace extended = ExtendedGeometry(c.size);
    EXPECT_EQ(classic.sectors_per_cluster, c.classic.sectors_per_cluster) << c.what;
    EXPECT_EQ(classic.bytes_per_sector, c.classic.bytes_per_sector) << c.what;
    EXPECT_EQ(classic.free_clusters, c.classic.free_clusters) << c.what;
    EXPECT_EQ(classic.total_clusters, c.classic.total_clusters) << c.what;
    EXPECT_EQ(extended.sectors_per_cluster, c.extended.sectors_per_cluster) << c.what;
    EXPECT_EQ(extended.bytes_per_sector, c.extended.bytes_per_sector) << c.what;
    EXPECT_EQ(extended.free_clusters, c.extended.free_clusters) << c.what;
    EXPECT_EQ(extended.total_clusters, c.extended.total_clusters) << c.what;
  }
}

TEST(HostDriveSpaceTest, KeepsEveryAnswerWithinItsFields) {
  // The second size would overflow if block size and count were simply multiplied in 64 bits.
  const FileSystemSize sizes[] = {
      {4096, ~0ull / 4096, ~0ull / 8192},  // the largest byte count there is
      {512, ~0ull, ~0ull},                 // more bytes than 64 bits hold
      {1ull << 20, 1ull << 30, 1ull << 29},
      {4096, 524287, 524287},  // 2 GiB less one block
  };
  for (const FileSystemSize& size : sizes) {
    DriveSpace classic = ClassicGeometry(size);
    DriveSpace extended = ExtendedGeometry(size);
    std::string what = std::to_string(size.block_size) + " x " + std::to_string(size.total_blocks);
    EXPECT_LE(classic.sectors_per_cluster, 64u) << what;
    EXPECT_LE(classic.total_clusters, 0xFFFFu) << what;
    EXPECT_LE(classic.free_clusters, classic.total_clusters) << what;
    // The limit is the largest classic answer, 65535 clusters of 32 KiB: 2 GiB less one cluster.
    EXPECT_LE(TotalBytes(classic), 2 * kGiB - 32 * 1024) << what;
    EXPECT_GT(TotalBytes(classic), 0u) << what;
    EXPECT_LE(extended.free_clusters, extended.total_clusters) << what;
    // Clamping may only make the classic answer smaller, so the extended one must never tell less,
    // in total or free.
    EXPECT_GE(TotalBytes(extended), TotalBytes(classic)) << what;
    EXPECT_GE(FreeBytes(extended), FreeBytes(classic)) << what;
  }
}

TEST(HostDriveSpaceTest, AsksTheHostAboutARealFileSystem) {
  std::optional<FileSystemSize> root = FileSystemSizeOf("/");
  // Must end the test on failure, since the lines below dereference `root`.
  ASSERT_TRUE(root.has_value());
  EXPECT_GT(root->block_size, 0u);
  EXPECT_GT(root->total_blocks, 0u);
  EXPECT_LE(root->available_blocks, root->total_blocks);
  EXPECT_FALSE(FileSystemSizeOf("/no/such/directory/anywhere").has_value());
  DriveSpace unreadable = UnreadableDriveGeometry();
  EXPECT_EQ(TotalBytes(unreadable), 0u);
  // DOS answers FFFFh in this field for an invalid drive. An unreadable drive must differ from
  // that: it exists, with a size of 0.
  EXPECT_NE(unreadable.sectors_per_cluster, 0xFFFFu);
}

}  // namespace
}  // namespace nameseek
