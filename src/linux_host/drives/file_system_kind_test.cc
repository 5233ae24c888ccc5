/*
 * Checks, for one file system type after another, both the class used when drives are taken from
 * the mount table and the drive kind derived from that class. The two are listed side by side
 * because several classes share one kind.
 */
#include "linux_host/drives/file_system_kind.h"

#include <gtest/gtest.h>

namespace nameseek {
namespace {

TEST(FileSystemKindTest, SortsTypesIntoKindsOfDrive) {
  struct Case {
    const char* type;
    FileSystemClass file_system;
    DriveKind drive;
  };
  // Types that are no drive, and unknown ones, still expect kLocal as their kind, since only
  // kRemote and kDisc map to something else. "fuse." leaves an empty subtype, which is in none of
  // the FUSE lists and so falls through to local, as "fuse.encfs" does.
  const Case cases[] = {
      {"ext4", FileSystemClass::kLocal, DriveKind::kLocal},
      {"btrfs", FileSystemClass::kLocal, DriveKind::kLocal},
      {"fuseblk", FileSystemClass::kLocal, DriveKind::kLocal},
      {"nfs4", FileSystemClass::kRemote, DriveKind::kRemote},
      {"cifs", FileSystemClass::kRemote, DriveKind::kRemote},
      {"9p", FileSystemClass::kRemote, DriveKind::kRemote},
      {"fuse.sshfs", FileSystemClass::kRemote, DriveKind::kRemote},
      {"fuse.rclone", FileSystemClass::kRemote, DriveKind::kRemote},
      {"iso9660", FileSystemClass::kDisc, DriveKind::kCdrom},
      {"udf", FileSystemClass::kDisc, DriveKind::kCdrom},
      {"fuse.fuseiso", FileSystemClass::kDisc, DriveKind::kCdrom},
      {"fuse.encfs", FileSystemClass::kLocal, DriveKind::kLocal},
      {"fuse", FileSystemClass::kLocal, DriveKind::kLocal},
      {"tmpfs", FileSystemClass::kNotADrive, DriveKind::kLocal},
      {"proc", FileSystemClass::kNotADrive, DriveKind::kLocal},
      {"squashfs", FileSystemClass::kNotADrive, DriveKind::kLocal},
      {"fuse.snapfuse", FileSystemClass::kNotADrive, DriveKind::kLocal},
      {"fuse.gvfsd-fuse", FileSystemClass::kNotADrive, DriveKind::kLocal},
      {"fusectl", FileSystemClass::kNotADrive, DriveKind::kLocal},
      {"somethingnew", FileSystemClass::kUnknown, DriveKind::kLocal},
      // Types are names: no part matches.
      {"ext", FileSystemClass::kUnknown, DriveKind::kLocal},
      {"fuse.", FileSystemClass::kLocal, DriveKind::kLocal},
  };
  for (const Case& c : cases) {
    // The type is printed with a failure, as the loop's rows share these two lines.
    EXPECT_EQ(ClassifyFileSystem(c.type), c.file_system) << c.type;
    EXPECT_EQ(DriveKindOf(c.type), c.drive) << c.type;
  }
}

}  // namespace
}  // namespace nameseek
