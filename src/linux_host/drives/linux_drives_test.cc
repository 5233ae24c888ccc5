/*
 * Checks LinuxDrives against a small directory tree that the fixture builds under /tmp for each
 * test and removes afterwards. The tests name those directories in a drive map, given directly or
 * through NAMESEEK_DRIVES, and then ask for device attributes, space, CD-ROM data and listings by
 * drive number. Bad maps must throw DriveMapError. The last test changes the environment of the
 * whole process and also reads the machine's own root directory.
 */
#include "linux_host/drives/linux_drives.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace nameseek {
namespace {

// Drive numbers count from 1 for A:, so C: is 3 and N: is 14.
constexpr int kC = 3, kD = 4, kE = 5, kF = 6, kN = 14;

class LinuxDrivesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = "/tmp/h6-drives-XXXXXX";
    // mkdtemp writes the final name over the X's in place, so it needs a writable buffer, and
    // root_ can be set only afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    for (const char* dir : {"c", "disc", "disc2", "share"}) {
      ASSERT_EQ(mkdir((root_ + "/" + dir).c_str(), 0755), 0);
    }
    int fd = open((root_ + "/c/found.txt").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    close(fd);
    ASSERT_EQ(symlink((root_ + "/c").c_str(), (root_ + "/link-to-c").c_str()), 0);
  }
  void TearDown() override {
    // rm removes link-to-c itself and does not follow it into the directory.
    std::string command = "rm -rf '" + root_ + "'";
    EXPECT_EQ(system(command.c_str()), 0);
  }

  std::string root_;
};

TEST_F(LinuxDrivesTest, AnswersForTheDrivesOfTheMap) {
  std::unique_ptr<LinuxDrives> drives = LinuxDrives::FromDriveMap(
      "C=" + root_ + "/link-to-c;F:cdrom=" + root_ + "/disc2;D:cdrom=" + root_ +
      "/disc;n:remote=" + root_ + "/share;E:local=" + root_ + "/c");

  // Remote for network and CD-ROM drives, as DOS reports them.
  struct Case {
    int drive;
    bool remote;
  };
  // Drive 0 is the default drive in DOS calls; it must get an answer too, here a local one.
  const Case cases[] = {{kC, false}, {kD, true}, {kE, false}, {kF, true}, {kN, true}, {0, false}};
  for (const Case& c : cases) {
    std::optional<uint16_t> attributes = drives->DeviceAttributes(c.drive);
    ASSERT_TRUE(attributes.has_value()) << c.drive;
    EXPECT_EQ((*attributes & 0x1000) != 0, c.remote) << c.drive;
  }
  // A:, B:, G: and Z: are not in the map, and 27 and -1 are no drive letters at all.
  for (int missing : {1, 2, 7, 26, 27, -1}) {
    EXPECT_FALSE(drives->DeviceAttributes(missing).has_value()) << missing;
    EXPECT_FALSE(drives->ClassicSpace(missing).has_value()) << missing;
    EXPECT_FALSE(drives->ExtendedSpace(missing).has_value()) << missing;
  }

  // Two CD-ROM drives: MSCDEX counts both and names the first, D:.
  std::optional<MscdexAnswer> mscdex = drives->Mscdex();
  ASSERT_TRUE(mscdex.has_value());
  EXPECT_EQ(mscdex->al, 0xFF);
  EXPECT_EQ(mscdex->bx, 2);
  // CX counts from 0 for A:, so D: is 3. F: stands before D: in the map, so the first drive goes
  // by letter and not by map order.
  EXPECT_EQ(mscdex->cx, kD - 1);

  std::optional<DriveSpace> classic = drives->ClassicSpace(kC);
  std::optional<DriveSpace> extended = drives->ExtendedSpace(kC);
  ASSERT_TRUE(classic && extended);
  EXPECT_EQ(classic->bytes_per_sector, 512u);
  EXPECT_GT(classic->total_clusters, 0u);
  // With these limits the classic answer stays below 2 GiB: 65535 clusters * 64 sectors * 512
  // bytes = 2147450880 bytes.
  EXPECT_LE(classic->total_clusters, 0xFFFFu);
  EXPECT_LE(classic->sectors_per_cluster, 64u);
  EXPECT_GT(extended->total_clusters, 0u);

  // The link in the map is followed once: the drive is the directory.
  DirectoryListing listing;
  ASSERT_TRUE(drives->ReadDirectory(kC, "", listing));
  ASSERT_EQ(listing.size(), 1u);
  EXPECT_EQ(listing.DosName(0), "FOUND.TXT");
  uint8_t attribute = listing.Attribute(0);
  EXPECT_TRUE(drives->ReadDetails(kC, "", "found.txt", attribute).has_value());
  DirectoryListing none;
  EXPECT_FALSE(drives->ReadDirectory(kF + 1, "", none));
}

TEST_F(LinuxDrivesTest, WithoutACdromDriveMscdexIsAbsent) {
  std::unique_ptr<LinuxDrives> drives = LinuxDrives::FromDriveMap("C=" + root_ + "/c");
  EXPECT_FALSE(drives->Mscdex().has_value());
  // Without a declared kind, a directory on the disk is a local drive.
  EXPECT_EQ(drives->DeviceAttributes(kC), std::optional<uint16_t>(0x0040));
}

TEST_F(LinuxDrivesTest, RefusesPathsThatAreNotDirectories) {
  struct Case {
    std::string map;
    std::string message;
  };
  // In the second case the entry for C: is good, so the message must name the entry that failed,
  // D:.
  const Case cases[] = {
      {"C=" + root_ + "/none", "NAMESEEK_DRIVES: entry \"C=" + root_ + "/none\": \"" + root_ +
                                   "/none\": No such file or directory"},
      {"C=" + root_ + "/c;D=" + root_ + "/c/found.txt", "NAMESEEK_DRIVES: entry \"D=" + root_ +
                                                            "/c/found.txt\": \"" + root_ +
                                                            "/c/found.txt\" is not a directory"},
  };
  for (const Case& c : cases) {
    try {
      LinuxDrives::FromDriveMap(c.map);
      ADD_FAILURE() << "accepted: " << c.map;
    } catch (const DriveMapError& error) {
      EXPECT_EQ(error.what(), c.message);
    }
  }
}

TEST_F(LinuxDrivesTest, TheSettingReplacesTheMountTable) {
  setenv("NAMESEEK_DRIVES", ("Q=" + root_ + "/c").c_str(), 1);
  std::unique_ptr<LinuxDrives> mapped = LinuxDrives::FromEnvironment();
  // An entry without "=" is malformed and must throw instead of falling back to the mount table.
  setenv("NAMESEEK_DRIVES", "Q", 1);
  EXPECT_THROW(LinuxDrives::FromEnvironment(), DriveMapError);
  unsetenv("NAMESEEK_DRIVES");
  std::unique_ptr<LinuxDrives> mounted = LinuxDrives::FromEnvironment();

  // 17 is Q:. The variable is gone by now, so this answer rests on the map read when `mapped` was
  // made.
  EXPECT_TRUE(mapped->ClassicSpace(17).has_value());
  EXPECT_FALSE(mapped->ClassicSpace(kC).has_value());

  // C: is the root file system.
  EXPECT_TRUE(mounted->ClassicSpace(kC).has_value());
  EXPECT_FALSE(mounted->ClassicSpace(1).has_value());
  DirectoryListing root;
  ASSERT_TRUE(mounted->ReadDirectory(kC, "", root));
  bool etc = false;
  for (size_t i = 0; i < root.size(); ++i) etc = etc || root.DosName(i) == "ETC";
  EXPECT_TRUE(etc);
}

}  // namespace
}  // namespace nameseek
