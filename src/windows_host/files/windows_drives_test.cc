/*
 * Runs WindowsDrives against the real drives of the machine, without read-ahead threads. The
 * directory tests make files in a temporary tree, read them back through ListingOf, which keys the
 * entries by DOS name, and compare them with what was made. What depends on the machine is worked
 * out by the tests themselves: a letter with no drive, the size of the drive and the local time.
 */
#include "windows_host/files/windows_drives.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "machine/drive_number.h"
#include "machine/dta.h"
#include "windows_host/files/windows_test_util.h"
#include "windows_host/io/utf16.h"

namespace nameseek {
namespace {

using testing::TempTree;

// The types are passed in directly, so kinds that the machine has no drive of are tested too.
TEST(WindowsDrives, DriveTypesGiveTheProgramsKinds) {
  struct Case {
    UINT type;
    std::optional<DriveKind> kind;
  };
  const Case cases[] = {
      {DRIVE_NO_ROOT_DIR, std::nullopt},    {DRIVE_UNKNOWN, DriveKind::kLocal},
      {DRIVE_REMOVABLE, DriveKind::kLocal}, {DRIVE_FIXED, DriveKind::kLocal},
      {DRIVE_RAMDISK, DriveKind::kLocal},   {DRIVE_REMOTE, DriveKind::kRemote},
      {DRIVE_CDROM, DriveKind::kCdrom},
  };
  for (const Case& c : cases) EXPECT_EQ(KindOfDriveType(c.type), c.kind) << c.type;
}

TEST(WindowsDrives, PathsTakeTheLongForm) {
  EXPECT_EQ(LongPathOf(3, ""), L"\\\\?\\C:\\");
  EXPECT_EQ(LongPathOf(4, "GAMES/OLD/ONE"), L"\\\\?\\D:\\GAMES\\OLD\\ONE");
  EXPECT_EQ(LongPathOf(26, "\xC3\xBC"), L"\\\\?\\Z:\\\u00FC");
}

// A drive letter that the machine does not have.
int MissingDrive() {
  const DWORD letters = GetLogicalDrives();
  // From Z: down, as the low letters are the likeliest to be taken; A: and B: are left out.
  for (int drive = kLastDrive; drive >= kDriveC; --drive) {
    if ((letters & (DWORD{1} << (drive - kFirstDrive))) == 0) return drive;
  }
  // 0 is no drive number, so the caller can tell that the letters from C: to Z: are all in use.
  return 0;
}

TEST(WindowsDrives, AMissingDriveAnswersNothing) {
  const int drive = MissingDrive();
  ASSERT_NE(drive, 0);
  WindowsDrives drives;
  EXPECT_EQ(drives.KindOf(drive), std::nullopt);
  EXPECT_FALSE(drives.ClassicSpace(drive));
  EXPECT_FALSE(drives.ExtendedSpace(drive));
  EXPECT_FALSE(drives.DeviceAttributes(drive));
  DirectoryListing listing;
  EXPECT_FALSE(drives.ReadDirectory(drive, "", listing));
  EXPECT_EQ(drives.KindOf(0), std::nullopt);
}

TEST(WindowsDrives, TheDriveOfTheTemporaryDirectoryAnswersAsALocalDrive) {
  TempTree tree;
  WindowsDrives drives;
  const int drive = tree.drive();
  EXPECT_EQ(drives.DeviceAttributes(drive), std::optional<uint16_t>(0x0040));

  ULARGE_INTEGER available{}, total{}, free{};
  const std::wstring root = Utf16Of(DriveRootOf(drive));
  ASSERT_TRUE(GetDiskFreeSpaceExW(root.c_str(), &available, &total, &free));

  const std::optional<DriveSpace> classic = drives.ClassicSpace(drive);
  ASSERT_TRUE(classic);
  EXPECT_EQ(classic->bytes_per_sector, 512u);
  EXPECT_LE(classic->sectors_per_cluster, 64u);
  EXPECT_LE(classic->total_clusters, 0xFFFFu);
  EXPECT_LE(classic->free_clusters, classic->total_clusters);

  const std::optional<DriveSpace> extended = drives.ExtendedSpace(drive);
  ASSERT_TRUE(extended);
  const uint64_t cluster = uint64_t{extended->bytes_per_sector} * extended->sectors_per_cluster;
  const uint64_t extended_total = cluster * extended->total_clusters;
  // The clusters round the true size down, by less than one cluster: 10000 bytes in clusters of
  // 4096 are told as 2 clusters, 8192 bytes, and one more would pass 10000.
  EXPECT_LE(extended_total, total.QuadPart);
  EXPECT_GT(extended_total + cluster, total.QuadPart);
}

// What a listing holds, by DOS name.
struct Listed {
  std::string host;
  uint8_t attribute;
  EntryDetails details;
};

std::map<std::string, Listed> ListingOf(WindowsDrives& drives, int drive, const std::string& dir) {
  DirectoryListing listing;
  EXPECT_TRUE(drives.ReadDirectory(drive, dir, listing)) << dir;
  std::map<std::string, Listed> out;
  for (size_t i = 0; i < listing.size(); ++i) {
    EXPECT_TRUE(listing.Details(i)) << "every entry comes with its details";
    // Names that upper-case alike would fall on one key and the last would stay, so a test that
    // counts entries needs names that differ in more than case. An entry without details has
    // failed the check above and gets default ones here.
    out[std::string(listing.DosName(i))] = {std::string(listing.HostName(i)), listing.Attribute(i),
                                            listing.Details(i).value_or(EntryDetails{})};
  }
  return out;
}

TEST(WindowsDrives, ADirectoryReadsWithItsEntriesAsTheFileSystemHasThem) {
  TempTree tree;
  // 2024-03-14 09:12:30 UTC.
  SYSTEMTIME stamp{2024, 3, 4, 14, 9, 12, 30, 0};
  FILETIME when;
  ASSERT_TRUE(SystemTimeToFileTime(&stamp, &when));
  tree.MakeFile(L"plain.txt", 5, FILE_ATTRIBUTE_ARCHIVE, when);
  tree.MakeFile(L"locked.txt", 5, FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY, when);
  // 3 GiB is past what a signed 32-bit number holds, so a size cut to that would show.
  tree.MakeFile(L"big.bin", uint64_t{3} << 30, FILE_ATTRIBUTE_ARCHIVE, when);
  tree.MakeFile(L"\u00FCber-\u65E5\u672C.txt", 1, FILE_ATTRIBUTE_ARCHIVE, when);
  tree.MakeDirectory(L"sub");
  tree.MakeFile(L"sub\\inner.txt", 7, FILE_ATTRIBUTE_ARCHIVE, when);

  WindowsDrives drives;
  std::map<std::string, Listed> root = ListingOf(drives, tree.drive(), tree.dir());
  // The four files and `sub`; inner.txt belongs to the folder below. The count comes before the
  // lookups with [], which add an entry for a name that is missing.
  ASSERT_EQ(root.size(), 5u);
  EXPECT_EQ(root.count(".") + root.count(".."), 0u);
  EXPECT_EQ(root["PLAIN.TXT"].host, "plain.txt");
  EXPECT_EQ(root["PLAIN.TXT"].attribute, kAttrArchive);
  EXPECT_FALSE(root["PLAIN.TXT"].details.read_only);
  EXPECT_EQ(root["PLAIN.TXT"].details.size, 5u);
  EXPECT_EQ(root["LOCKED.TXT"].attribute, kAttrArchive) << "read-only comes with the details";
  EXPECT_TRUE(root["LOCKED.TXT"].details.read_only);
  EXPECT_EQ(root["BIG.BIN"].details.size, uint64_t{3} << 30);
  EXPECT_EQ(root["SUB"].attribute, kAttrDirectory);
  EXPECT_EQ(root["SUB"].details.size, 0u);
  // Names in UTF-8, the shared upper-casing rule on the DOS name.
  EXPECT_EQ(root.count("\xC3\x9C"
                       "BER-\xE6\x97\xA5\xE6\x9C\xAC.TXT"),
            1u);
  // The literals are split because a hex escape takes in every hex digit that follows: the B and E
  // of BER would otherwise be read as part of \x9C.
  EXPECT_EQ(root["\xC3\x9C"
                 "BER-\xE6\x97\xA5\xE6\x9C\xAC.TXT"]
                .host,
            "\xC3\xBC"
            "ber-\xE6\x97\xA5\xE6\x9C\xAC.txt");

  // The date in the local time of the machine, whatever its zone.
  SYSTEMTIME shown;
  ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(nullptr, &stamp, &shown));
  // Years count from 1980 in the bits from 9 up, the month from bit 5. Where local time is UTC
  // that gives 44 * 512 + 3 * 32 + 14 = 22638.
  EXPECT_EQ(root["PLAIN.TXT"].details.date,
            ((shown.wYear - 1980) << 9) | (shown.wMonth << 5) | shown.wDay);
  // Seconds are kept in steps of two, so 30 becomes 15; the time zone may move the hour and the
  // minute.
  EXPECT_EQ(root["PLAIN.TXT"].details.time, (shown.wHour << 11) | (shown.wMinute << 5) | 15);

  std::map<std::string, Listed> sub = ListingOf(drives, tree.drive(), tree.dir() + "/sub");
  ASSERT_EQ(sub.size(), 1u);
  EXPECT_EQ(sub["INNER.TXT"].details.size, 7u);

  uint8_t attribute = 0;
  const std::optional<EntryDetails> details = drives.ReadDetails(tree.drive(), tree.dir(),
                                                                 "\xC3\xBC"
                                                                 "ber-\xE6\x97\xA5\xE6\x9C\xAC.txt",
                                                                 attribute);
  ASSERT_TRUE(details);
  EXPECT_EQ(details->size, 1u);
  EXPECT_EQ(attribute, kAttrArchive);
  EXPECT_FALSE(drives.ReadDetails(tree.drive(), tree.dir(), "gone.txt", attribute));
}

TEST(WindowsDrives, HiddenAndSystemBitsAreListedAsTheyAre) {
  TempTree tree;
  tree.MakeFile(L"hidden.txt", 1, FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN);
  tree.MakeFile(L"system.txt", 1, FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_SYSTEM);
  WindowsDrives drives;
  std::map<std::string, Listed> root = ListingOf(drives, tree.drive(), tree.dir());
  EXPECT_EQ(root["HIDDEN.TXT"].attribute, kAttrArchive | kAttrHidden);
  EXPECT_EQ(root["SYSTEM.TXT"].attribute, kAttrArchive | kAttrSystem);
}

TEST(WindowsDrives, PathsPastTheOldLimitAreRead) {
  TempTree tree;
  std::wstring relative;
  std::string dir = tree.dir();
  const std::wstring name(60, L'd');
  for (int depth = 0; depth < 6; ++depth) {  // past 360 characters
    // The first name has no "\" before it, as PathOf takes a path relative to the tree. `dir` goes
    // on from the tree's own path and needs its "/" at each step.
    relative += (relative.empty() ? L"" : L"\\") + name;
    dir += "/" + std::string(60, 'd');
    tree.MakeDirectory(relative);
  }
  tree.MakeFile(relative + L"\\deep.txt", 3);
  ASSERT_GT(tree.PathOf(relative).size(), 360u);
  WindowsDrives drives;
  std::map<std::string, Listed> deep = ListingOf(drives, tree.drive(), dir);
  ASSERT_EQ(deep.size(), 1u);
  EXPECT_EQ(deep["DEEP.TXT"].details.size, 3u);
}

TEST(WindowsDrives, ADirectoryThatIsGoneCannotBeRead) {
  TempTree tree;
  WindowsDrives drives;
  DirectoryListing listing;
  EXPECT_FALSE(drives.ReadDirectory(tree.drive(), tree.dir() + "/missing", listing));
  EXPECT_TRUE(listing.empty());
  tree.MakeDirectory(L"empty");
  EXPECT_TRUE(drives.ReadDirectory(tree.drive(), tree.dir() + "/empty", listing));
  // The listing is as empty as after the failed read, so the return value alone tells an empty
  // folder from a missing one.
  EXPECT_TRUE(listing.empty());
}

}  // namespace
}  // namespace nameseek
