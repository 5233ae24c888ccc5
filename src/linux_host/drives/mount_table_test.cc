/*
 * Feeds mountinfo text to ParseMountInfo and checks what the other functions make of the result:
 * which mount holds a path, which mounts become drives, and which mount points lie below a
 * directory. MountHolding returns pointers into the parsed vector, so the vector must outlive
 * them. In the tests on fixed tables a lambda answers whether a path is a directory, so the
 * results depend on the text alone. The last test reads the table of the machine it runs on and
 * therefore checks only the root drive.
 */
#include "linux_host/drives/mount_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace nameseek {
namespace {

// A mount table as a desktop machine with a container runtime shows it.
constexpr const char kMountInfo[] =
    "22 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw\n"
    "23 22 0:21 / /proc rw,nosuid - proc proc rw\n"
    "24 22 0:22 / /sys rw - sysfs sysfs rw\n"
    "25 22 0:6 / /dev rw - devtmpfs udev rw,size=8g\n"
    "26 25 0:24 / /dev/pts rw - devpts devpts rw\n"
    "27 24 0:26 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n"
    "28 22 0:25 / /run rw - tmpfs tmpfs rw\n"
    "29 22 8:1 / /boot/efi rw shared:5 - vfat /dev/sda1 rw\n"
    "30 22 8:17 / /home rw shared:6 master:2 - ext4 /dev/sdb1 rw\n"
    "31 22 7:0 / /snap/core/1 ro - squashfs /dev/loop0 ro\n"
    "32 22 0:40 / /mnt/my\\040share rw - cifs //server/share\\040one rw\n"
    "33 22 8:17 / /srv/home-again rw - ext4 /dev/sdb1 rw\n"
    "34 22 8:17 /ana/projects /srv/projects rw - ext4 /dev/sdb1 rw\n"
    "35 22 8:2 /etc/hostname /etc/hostname rw - ext4 /dev/sda2 rw\n"
    "36 22 11:0 / /media/ana/DISC ro - iso9660 /dev/sr0 ro\n"
    "37 22 0:50 / /mnt/remote rw - fuse.sshfs ana@host:/ rw\n"
    "38 22 0:51 / /mnt/image ro - fuse.fuseiso fuseiso rw\n"
    "39 28 0:52 / /run/user/1000/gvfs rw - fuse.gvfsd-fuse gvfsd-fuse rw\n"
    "40 22 0:53 / /mnt/under rw - xfs /dev/sdc1 rw\n"
    "41 40 0:54 / /mnt/under rw - ext4 /dev/sdd1 rw\n"
    "42 22 0:55 / /mnt/odd rw - weirdfs /dev/sde1 rw\n"
    "43 22 0:56 / /mnt/virtual rw - weirdfs none rw\n"
    "44 22 0:57 / /var/lib/docker/overlay2/x/merged rw - overlay overlay rw\n"
    "45 22 8:33 / /data/inner rw - ext4 /dev/sdf1 rw\n"
    "46 22 0:58 / /data rw - tmpfs tmpfs rw\n"
    "47 46 8:34 / /data/top rw - ext4 /dev/sdf2 rw\n"
    "not a mountinfo line\n";

TEST(MountTableTest, ParsesFieldsAndDecodesEscapes) {
  std::vector<Mount> mounts = ParseMountInfo(kMountInfo);
  // Ids 22 to 47 give 26 mounts, so the mount with id n is at index n - 22; the indexes below rely
  // on this.
  ASSERT_EQ(mounts.size(), 26u);  // the malformed line is passed over
  const Mount& share = mounts[10];
  EXPECT_EQ(share.id, 32u);
  EXPECT_EQ(share.parent_id, 22u);
  EXPECT_EQ(share.major, 0u);
  EXPECT_EQ(share.minor, 40u);
  EXPECT_EQ(share.root, "/");
  EXPECT_EQ(share.mount_point, "/mnt/my share");
  EXPECT_EQ(share.type, "cifs");
  EXPECT_EQ(share.source, "//server/share one");
  // Optional fields of any number stand before the "-".
  EXPECT_EQ(mounts[8].type, "ext4");
  // This line has two optional fields, shared:6 and master:2. The parser has to search for the "-"
  // instead of taking type and source from fixed positions.
  EXPECT_EQ(mounts[8].source, "/dev/sdb1");
  EXPECT_EQ(mounts[12].root, "/ana/projects");

  // Each escape is three octal digits: \011 is 8 + 1 = 9, a tab, and \134 is 64 + 24 + 4 = 92, a
  // backslash. The final \04 has only two digits and must stay as it is written. Fields are split
  // before they are decoded, so a decoded blank cannot break a mount point in two.
  std::vector<Mount> escaped =
      ParseMountInfo("50 1 8:1 / /a\\011tab\\012line\\134back\\04 rw - ext4 /dev/x rw\n");
  ASSERT_EQ(escaped.size(), 1u);
  EXPECT_EQ(escaped[0].mount_point, "/a\ttab\nline\\back\\04");
}

TEST(MountTableTest, ChoosesTheMountsThatHoldFilesInTableOrder) {
  std::vector<Mount> mounts = ParseMountInfo(kMountInfo);
  // /etc/hostname is a mount of its own over that place in the root file system, so the root does
  // not show its files. Only the answer that it is a file keeps it from becoming a drive.
  const std::set<std::string> files = {"/etc/hostname"};
  std::vector<MountedDrive> drives =
      MountedDrives(mounts, [&](const std::string& path) { return files.count(path) == 0; });
  struct Expected {
    const char* path;
    DriveKind kind;
  };
  const Expected expected[] = {
      {"/", DriveKind::kLocal},
      {"/boot/efi", DriveKind::kLocal},
      {"/home", DriveKind::kLocal},
      {"/mnt/my share", DriveKind::kRemote},
      // /srv/home-again is /home once more, and /srv/projects a part of it
      // that /home shows at /home/ana/projects.
      {"/media/ana/DISC", DriveKind::kCdrom},
      {"/mnt/remote", DriveKind::kRemote},
      {"/mnt/image", DriveKind::kCdrom},
      // The xfs mount on /mnt/under is covered by the ext4 one.
      {"/mnt/under", DriveKind::kLocal},
      // An unknown type counts when it is mounted from a device.
      {"/mnt/odd", DriveKind::kLocal},
      // /data/inner is out of reach under the later /data; /data/top is
      // mounted on that.
      {"/data/top", DriveKind::kLocal},
  };
  // A fatal check, because the loop indexes `expected` by the number of drives found.
  ASSERT_EQ(drives.size(), std::size(expected));
  for (size_t i = 0; i < drives.size(); ++i) {
    EXPECT_EQ(drives[i].path, expected[i].path) << i;
    EXPECT_EQ(drives[i].kind, expected[i].kind) << i;
  }
}

TEST(MountTableTest, TheRootIsDriveCWhateverItIs) {
  struct Case {
    const char* table;
    DriveKind kind;
  };
  // In each table the root must become C: without passing the file system test that other mounts
  // have to pass. With an empty table there is no root mount to take a kind from, and the kind
  // falls back to local.
  const Case cases[] = {
      // A container: the root is an overlay, listed after the mounts on it.
      {"600 1 0:30 / /proc rw - proc proc rw\n"
       "601 1 0:31 / / rw - overlay overlay rw,lowerdir=/l\n",
       DriveKind::kLocal},
      // A root over the network.
      {"20 1 0:40 / / rw - nfs4 server:/root rw\n", DriveKind::kRemote},
      // No table at all.
      {"", DriveKind::kLocal},
  };
  for (const Case& c : cases) {
    std::vector<MountedDrive> drives =
        MountedDrives(ParseMountInfo(c.table), [](const std::string&) { return true; });
    ASSERT_EQ(drives.size(), 1u) << c.table;
    EXPECT_EQ(drives[0].path, "/");
    EXPECT_EQ(drives[0].kind, c.kind) << c.table;
  }
}

TEST(MountTableTest, StopsAtDriveZ) {
  std::string table = "1 0 8:0 / / rw - ext4 /dev/sda rw\n";
  // Every mount gets its own minor number. With a shared device number the later ones would count
  // as repeated mounts of the first and be dropped before the limit is reached.
  for (int i = 0; i < 40; ++i) {
    std::string n = std::to_string(i + 10);
    table += n + " 1 8:" + n + " / /mnt/" + n + " rw - ext4 /dev/sd" + n + " rw\n";
  }
  std::vector<MountedDrive> drives =
      MountedDrives(ParseMountInfo(table), [](const std::string&) { return true; });
  // C: takes one of the 24 places, which leaves 23 for the mounts numbered 10 to 32; the other 17
  // are dropped.
  ASSERT_EQ(drives.size(), 24u);
  EXPECT_EQ(drives.back().path, "/mnt/32");
}

TEST(MountTableTest, FindsTheMountThatHoldsAPath) {
  std::vector<Mount> mounts = ParseMountInfo(kMountInfo);
  struct Case {
    const char* path;
    const char* mount_point;
  };
  // A mount point is a prefix only at a slash, so /home does not hold /homework. A covered mount
  // does not count even if its mount point is longer: /data/inner was there before /data was
  // mounted beside it on the root, so its path now leads into /data.
  const Case cases[] = {
      {"/", "/"},
      {"/usr/share", "/"},
      {"/home/ana/notes", "/home"},
      {"/homework", "/"},
      {"/mnt/my share/x", "/mnt/my share"},
      {"/mnt/under/y", "/mnt/under"},
      {"/run/user/1000/gvfs/z", "/run/user/1000/gvfs"},
      {"/data/inner/x", "/data"},
      {"/data/top/x", "/data/top"},
  };
  for (const Case& c : cases) {
    const Mount* mount = MountHolding(mounts, c.path);
    ASSERT_NE(mount, nullptr) << c.path;
    EXPECT_EQ(mount->mount_point, c.mount_point) << c.path;
  }
  // Both mounts on /mnt/under have the same mount point, so only the type tells that the upper
  // one, ext4, was chosen over the xfs one below it.
  EXPECT_EQ(MountHolding(mounts, "/mnt/under")->type, "ext4");
  EXPECT_EQ(MountHolding({}, "/x"), nullptr);
}

// Each file is under one drive: a mount is a drive of its own only where
// its files cannot be reached through a drive already.
TEST(MountTableTest, AMountWhoseFilesADriveShowsIsNoDriveOfItsOwn) {
  // A mount is dropped when its place inside another mount is really held by that other mount.
  // /share of 8:17 lies at /data/share, which /data holds, so /srv/share is dropped although it is
  // listed first. /@/var/cache would lie at /var/cache under the root, but the mount itself holds
  // that path, so it stays a drive. In the last case /a/inner covers a place in /a that is open in
  // /b, so /b shows /a whole but not the other way round, and /b wins despite its later position.
  struct Case {
    const char* title;
    const char* table;
    std::vector<std::string> drives;
  } const cases[] = {
      {"a bind of a directory of the root file system",
       "1 0 8:2 / / rw - ext4 /dev/sda2 rw\n"
       "2 1 8:2 /tmp/x/src /tmp/x/bind rw - ext4 /dev/sda2 rw\n",
       {"/"}},
      {"the root bound below itself",
       "1 0 8:2 / / rw - ext4 /dev/sda2 rw\n"
       "2 1 8:2 / /srv/again rw - ext4 /dev/sda2 rw\n",
       {"/"}},
      {"a bind listed before the mount it is a part of",
       "1 0 8:2 / / rw - ext4 /dev/sda2 rw\n"
       "2 1 8:17 /share /srv/share rw - ext4 /dev/sdb1 rw\n"
       "3 1 8:17 / /data rw - ext4 /dev/sdb1 rw\n",
       {"/", "/data"}},
      {"btrfs subvolumes: /@home is not in the part that / shows; /var/cache covers its "
       "own place in it",
       "1 0 0:30 /@ / rw - btrfs /dev/nvme0n1p2 rw\n"
       "2 1 0:30 /@home /home rw - btrfs /dev/nvme0n1p2 rw\n"
       "3 1 0:30 /@/var/cache /var/cache rw - btrfs /dev/nvme0n1p2 rw\n",
       {"/", "/home", "/var/cache"}},
      {"a part out of sight under another mount is a drive",
       "1 0 8:2 / / rw - ext4 /dev/sda2 rw\n"
       "2 1 8:3 / /mnt rw - ext4 /dev/sda3 rw\n"
       "3 1 8:2 /mnt/hidden /srv/hidden rw - ext4 /dev/sda2 rw\n",
       {"/", "/mnt", "/srv/hidden"}},
      {"a bind over its own source's parent",
       "1 0 8:2 / / rw - ext4 /dev/sda2 rw\n"
       "2 1 8:2 /tmp/x/src /tmp/x rw - ext4 /dev/sda2 rw\n",
       {"/", "/tmp/x"}},
      {"two mounts of one file system: the first",
       "1 0 8:2 / / rw - ext4 /dev/sda2 rw\n"
       "2 1 8:17 / /a rw - ext4 /dev/sdb1 rw\n"
       "3 1 8:17 / /b rw - ext4 /dev/sdb1 rw\n",
       {"/", "/a"}},
      {"two mounts of one file system, the first mounted again inside itself: the second "
       "shows all the first does, and more",
       "1 0 8:2 / / rw - ext4 /dev/sda2 rw\n"
       "2 1 8:17 / /a rw - ext4 /dev/sdb1 rw\n"
       "3 1 8:17 / /b rw - ext4 /dev/sdb1 rw\n"
       "4 2 8:17 / /a/inner rw - ext4 /dev/sdb1 rw\n",
       {"/", "/b"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> paths;
    // Each MountedDrive has its own copy of the path, so the parsed table need not live as long as
    // the loop.
    for (const MountedDrive& drive :
         MountedDrives(ParseMountInfo(c.table), [](const std::string&) { return true; })) {
      paths.push_back(drive.path);
    }
    // Comparing whole vectors checks the order of the drives as well as the choice.
    EXPECT_EQ(paths, c.drives) << c.title;
  }
}

// Two drives that show the same files: the one that shows them whole keeps
// them, and the other leaves that part to it (its walk takes the part for
// an empty directory). C: always keeps what it shows.
TEST(MountTableTest, ADriveLeavesToAnotherThePartThatOneShows) {
  using Left = std::vector<std::string>;
  struct Case {
    const char* title;
    const char* table;
    // The second part is the place of the other drive's root inside this drive, relative to its
    // mount point. With /sysroot mounted on / and the whole file system on /mnt/full, C: lies at
    // /mnt/full/sysroot, so /mnt/full lists "sysroot". With /m/sys/home on /home, the place under
    // the root is /home itself, which that mount already covers, so C: has nothing to leave out.
    // In the tmpfs cases, covering only /srv/src/sub makes /srv/b a drive, while covering "sub" in
    // both places lets C: show all of it.
    std::vector<std::pair<std::string, Left>> drives;  // path, shown_by_another
  } const cases[] = {
      {"the root a bind of a part of a file system that is also mounted whole",
       "1 0 8:17 /sysroot / rw - ext4 /dev/sdb1 rw\n"
       "2 1 0:5 / /proc rw - proc proc rw\n"
       "3 1 8:17 / /mnt/full rw - ext4 /dev/sdb1 rw\n",
       {{"/", {}}, {"/mnt/full", {"sysroot"}}}},
      {"the root a bind of a part, and a larger part mounted as well",
       "1 0 8:17 /m/sys / rw - ext4 /dev/sdb1 rw\n"
       "2 1 8:17 /m /mnt/m rw - ext4 /dev/sdb1 rw\n",
       {{"/", {}}, {"/mnt/m", {"sys"}}}},
      {"the root a bind of a part, and a part of it mounted below it",
       "1 0 8:17 /m/sys / rw - ext4 /dev/sdb1 rw\n"
       "2 1 8:17 /m/sys/home /home rw - ext4 /dev/sdb1 rw\n",
       {{"/", {}}, {"/home", {}}}},
      {"the root a bind of a part, and a part beside it",
       "1 0 8:17 /m/sys / rw - ext4 /dev/sdb1 rw\n"
       "2 1 8:17 /m/data /data rw - ext4 /dev/sdb1 rw\n",
       {{"/", {}}, {"/data", {}}}},
      {"a bind whose source was covered in a place after the bind was made",
       "1 0 8:2 / / rw - ext4 /dev/sda2 rw\n"
       "2 1 8:2 /srv/src /srv/b rw - ext4 /dev/sda2 rw\n"
       "3 1 0:40 / /srv/src/sub rw - tmpfs tmpfs rw\n",
       {{"/", {"srv/src"}}, {"/srv/b", {}}}},
      {"a bind whose source is covered in the same place in the bind",
       "1 0 8:2 / / rw - ext4 /dev/sda2 rw\n"
       "2 1 8:2 /srv/src /srv/b rw - ext4 /dev/sda2 rw\n"
       "3 1 0:40 / /srv/src/sub rw - tmpfs tmpfs rw\n"
       "4 2 0:41 / /srv/b/sub rw - tmpfs tmpfs rw\n",
       {{"/", {}}}},
      {"a bind of a part of a drive that is covered in a place",
       "1 0 8:2 / / rw - ext4 /dev/sda2 rw\n"
       "2 1 8:17 / /data rw - ext4 /dev/sdb1 rw\n"
       "3 1 8:17 /share /srv/share rw - ext4 /dev/sdb1 rw\n"
       "4 2 8:33 / /data/share/inner rw - ext4 /dev/sdc1 rw\n",
       {{"/", {}}, {"/data", {"share"}}, {"/srv/share", {}}, {"/data/share/inner", {}}}},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<std::string, Left>> drives;
    for (const MountedDrive& drive :
         MountedDrives(ParseMountInfo(c.table), [](const std::string&) { return true; })) {
      drives.emplace_back(drive.path, drive.shown_by_another);
    }
    EXPECT_EQ(drives, c.drives) << c.title;
  }
}

// /srv/projects is also a mount of a part, but it is dropped as shown by /home before the question
// is asked. That order spares a call that could wait on a slow file system.
TEST(MountTableTest, OnlyAMountOfAPartIsLookedAt) {
  std::vector<std::string> looked_at;
  MountedDrives(ParseMountInfo(kMountInfo), [&](const std::string& path) {
    looked_at.push_back(path);
    return true;
  });
  // The vector holds one entry for each call, so asking twice about the same path would fail here
  // too.
  EXPECT_EQ(looked_at, std::vector<std::string>{"/etc/hostname"});
}

TEST(MountTableTest, TellsTheMountPointsBelowADirectory) {
  const std::vector<Mount> mounts = ParseMountInfo(kMountInfo);
  using Points = std::vector<std::string>;
  // Drives and other mounts count alike here: /mnt/virtual is no drive, yet its mount point is
  // listed.
  EXPECT_EQ(MountPointsBelow(mounts, "/mnt"),
            (Points{"my share", "remote", "image", "under", "odd", "virtual"}))
      << "the xfs mount under /mnt/under is out of sight";
  // /data/inner is out of sight under /data.
  EXPECT_EQ(MountPointsBelow(mounts, "/data"), Points{"top"});
  // /srv/home-again shows the same file system, but only the path of a mount point decides what is
  // below /home.
  EXPECT_EQ(MountPointsBelow(mounts, "/home"), Points{});
  // Of the 26 mounts, the root itself, /data/inner and the xfs mount on /mnt/under are left out,
  // which gives 23.
  EXPECT_EQ(MountPointsBelow(mounts, "/").size(), 23u);
  EXPECT_EQ(MountPointsBelow(mounts, "/").front(), "proc");
}

TEST(MountTableTest, ReadsThisMachinesTable) {
  std::vector<Mount> mounts = ReadMountTable();
  const Mount* root = MountHolding(mounts, "/");
  // MountHolding gives null when no mount in reach is a prefix of "/", so the pointer is tested
  // before it is used.
  if (root == nullptr || root->mount_point != "/") {
    // A chroot or a container without /proc: the table has no mount for /.
    GTEST_SKIP() << "this machine's mount table has no mount for / (" << mounts.size()
                 << " mounts read)";
  }
  // No function is passed, so the default MayBeDirectory may ask the host about mounts of a part,
  // each within its deadline. front() is valid for any table, since C: is added before the mounts
  // are looked through.
  EXPECT_EQ(MountedDrives(mounts).front().path, "/");
}

}  // namespace
}  // namespace nameseek
