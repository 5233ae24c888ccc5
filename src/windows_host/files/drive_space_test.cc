#include "windows_host/files/drive_space.h"

#include <gtest/gtest.h>

namespace nameseek {
namespace {

uint64_t TotalBytes(const DriveSpace& s) {
  return uint64_t{s.bytes_per_sector} * s.sectors_per_cluster * s.total_clusters;
}
uint64_t FreeBytes(const DriveSpace& s) {
  return uint64_t{s.bytes_per_sector} * s.sectors_per_cluster * s.free_clusters;
}

TEST(DriveSpace, TheClassicAnswerIsClampedAsDosClampsALargeDisk) {
  // A 500 GB NTFS drive: 4 KiB clusters.
  const DriveSpace large = ClassicSpaceOf({8, 512, 30'000'000, 122'070'312});
  EXPECT_EQ(large.bytes_per_sector, 512u);
  EXPECT_EQ(large.sectors_per_cluster, 64u);
  EXPECT_EQ(large.total_clusters, 0xFFFFu);
  EXPECT_EQ(large.free_clusters, 0xFFFFu);
  EXPECT_EQ(TotalBytes(large), 2'147'450'880u);

  // A 100 MB card in 2 KiB clusters fits as it is.
  const DriveSpace card = ClassicSpaceOf({4, 512, 1'000, 51'200});
  EXPECT_EQ(TotalBytes(card), 104'857'600u);
  EXPECT_EQ(FreeBytes(card), 2'048'000u);
  EXPECT_LE(card.total_clusters, 0xFFFFu);

  // Sectors of 2048 bytes (a CD-ROM) are told in sectors of 512.
  const DriveSpace disc = ClassicSpaceOf({1, 2048, 0, 300'000});
  EXPECT_EQ(disc.bytes_per_sector, 512u);
  EXPECT_EQ(TotalBytes(disc), 614'400'000u);
  EXPECT_EQ(disc.free_clusters, 0u);
}

TEST(DriveSpace, TheExtendedAnswerKeepsTheTrueSize) {
  const uint64_t total = 500'107'862'016;  // a multiple of 4 KiB
  const uint64_t free = 122'880'000'000;   // 30,000,000 clusters
  const DriveSpace space = ExtendedSpaceOf(4096, total, free);
  EXPECT_EQ(TotalBytes(space), total);
  EXPECT_EQ(FreeBytes(space), free);

  // Past 2^32 clusters of 512 bytes the clusters grow.
  const uint64_t huge = uint64_t{40} << 40;  // 40 TiB
  const DriveSpace big = ExtendedSpaceOf(0, huge, huge / 2);
  EXPECT_EQ(TotalBytes(big), huge);
  EXPECT_EQ(FreeBytes(big), huge / 2);
}

}  // namespace
}  // namespace nameseek
