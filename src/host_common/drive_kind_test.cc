/*
 * Holds the two answers drawn from a drive's kind to their rules: the remote bit is clear for a
 * local drive alone, and the CD-ROM answer counts those drives and names the first, or is absent.
 * A map stands in for the machine's drives.
 */
#include "host_common/drive_kind.h"

#include <gtest/gtest.h>

#include <map>

#include "machine/dos_interface.h"

namespace nameseek {
namespace {

TEST(DriveKindTest, OnlyALocalDriveIsNotRemote) {
  EXPECT_EQ(DeviceAttributesOf(DriveKind::kLocal) & dos::kRemoteDeviceBit, 0);
  EXPECT_NE(DeviceAttributesOf(DriveKind::kRemote) & dos::kRemoteDeviceBit, 0);
  // DOS reports the drives MSCDEX serves as remote.
  EXPECT_NE(DeviceAttributesOf(DriveKind::kCdrom) & dos::kRemoteDeviceBit, 0);
}

TEST(DriveKindTest, MscdexCountsTheCdromDrivesFromTheFirst) {
  struct Case {
    std::map<int, DriveKind> drives;
    // Both are empty where no answer is expected. The map numbers drives from 1 but `first` from
    // 0, so a CD-ROM at drive 5 is expected as 4.
    std::optional<uint16_t> count, first;
  };
  const Case cases[] = {
      {{}, std::nullopt, std::nullopt},
      {{{3, DriveKind::kLocal}, {4, DriveKind::kRemote}}, std::nullopt, std::nullopt},
      {{{3, DriveKind::kLocal}, {5, DriveKind::kCdrom}}, 1, 4},
      {{{1, DriveKind::kCdrom}, {26, DriveKind::kCdrom}, {7, DriveKind::kCdrom}}, 3, 0},
      {{{26, DriveKind::kCdrom}}, 1, 25},
  };
  for (const Case& c : cases) {
    const std::optional<MscdexAnswer> answer =
        MscdexAnswerOf([&](int drive) -> std::optional<DriveKind> {
          const auto found = c.drives.find(drive);
          if (found == c.drives.end()) return std::nullopt;
          return found->second;
        });
    // Stops the test on a mismatch, since the checks below read both optionals.
    ASSERT_EQ(answer.has_value(), c.count.has_value());
    if (!answer) continue;
    EXPECT_EQ(answer->al, 0xFF);
    EXPECT_EQ(answer->bx, *c.count);
    EXPECT_EQ(answer->cx, *c.first);
  }
}

}  // namespace
}  // namespace nameseek
