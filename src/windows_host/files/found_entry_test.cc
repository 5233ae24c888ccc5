/*
 * Checks the conversion of Windows find data to DOS attribute bits, dates, times and sizes, and
 * the test for dot entries. The inputs are built in memory, so no file is touched. Times are made
 * in UTC and read through a fixed time zone, which keeps the results the same on every machine.
 */
#include "windows_host/files/found_entry.h"

#include <gtest/gtest.h>

#include "machine/dta.h"

namespace nameseek {
namespace {

TEST(FoundEntry, AttributeBitsAsTheFileSystemHasThem) {
  struct Case {
    const char* what;
    uint32_t attributes;
    uint32_t tag;
    uint8_t dos;
  };
  // Both bits are needed for the tag to matter: the last case, a link to a file, has only the
  // reparse bit and keeps its attributes.
  constexpr uint32_t kDirLink = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
  const Case cases[] = {
      {"a file with no bit", FILE_ATTRIBUTE_NORMAL, 0, 0},
      {"archive", FILE_ATTRIBUTE_ARCHIVE, 0, kAttrArchive},
      {"read-only, hidden, system",
       FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, 0,
       kAttrReadOnly | kAttrHidden | kAttrSystem},
      {"directory", FILE_ATTRIBUTE_DIRECTORY, 0, kAttrDirectory},
      {"bits DOS does not know",
       FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_COMPRESSED | FILE_ATTRIBUTE_TEMPORARY |
           FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_OFFLINE,
       0, kAttrArchive},
      {"junction", kDirLink, IO_REPARSE_TAG_MOUNT_POINT, kAttrSystem},
      {"hidden system junction", kDirLink | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM,
       IO_REPARSE_TAG_MOUNT_POINT, kAttrHidden | kAttrSystem},
      {"directory symbolic link", kDirLink, IO_REPARSE_TAG_SYMLINK, kAttrSystem},
      {"directory link without its tag", kDirLink, 0, kAttrSystem},
      {"cloud placeholder directory", kDirLink, IO_REPARSE_TAG_CLOUD_1, kAttrDirectory},
      {"file symbolic link", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_REPARSE_POINT,
       IO_REPARSE_TAG_SYMLINK, kAttrArchive},
  };
  for (const Case& c : cases) EXPECT_EQ(DosAttributesOf(c.attributes, c.tag), c.dos) << c.what;
}

// The weekday stays 0, since SystemTimeToFileTime ignores it.
FILETIME FileTimeOfUtc(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second) {
  SYSTEMTIME utc{};
  utc.wYear = year;
  utc.wMonth = month;
  utc.wDay = day;
  utc.wHour = hour;
  utc.wMinute = minute;
  utc.wSecond = second;
  FILETIME ft{};
  EXPECT_TRUE(SystemTimeToFileTime(&utc, &ft));
  return ft;
}

// Seven bits of years since 1980, four of month, five of day: 2024-01-15 is (44 << 9) | (1 << 5) |
// 15 = 22575.
uint16_t DosDate(int year, int month, int day) {
  return static_cast<uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}
// Seconds are stored in twos, so 10 and 11 both become 5.
uint16_t DosTime(int hour, int minute, int second) {
  return static_cast<uint16_t>((hour << 11) | (minute << 5) | (second / 2));
}

// Central European time: one hour east, two in summer (the last Sunday of
// March to the last Sunday of October).
TIME_ZONE_INFORMATION CentralEurope() {
  TIME_ZONE_INFORMATION zone{};
  // Bias is what is added to local time to reach UTC, hence negative to the east. In summer both
  // biases count: -60 - 60 is two hours.
  zone.Bias = -60;
  // Year 0 makes the rule recur each year; month 10, weekday 0, day 5 means the last Sunday of
  // October, at 3:00.
  zone.StandardDate = {0, 10, 0, 5, 3, 0, 0, 0};
  zone.DaylightDate = {0, 3, 0, 5, 2, 0, 0, 0};
  zone.DaylightBias = -60;
  return zone;
}

TEST(FoundEntry, DetailsInLocalTimeWithTheDaylightRuleOfTheirDate) {
  const TIME_ZONE_INFORMATION zone = CentralEurope();
  WIN32_FIND_DATAW found{};
  found.dwFileAttributes = FILE_ATTRIBUTE_ARCHIVE;
  struct Case {
    FILETIME when;
    uint16_t date;
    uint16_t time;
  };
  // The same 8:30 UTC reads 9:30 in January and 10:30 in July, and 23:00 on New Year's Eve falls
  // in the next year.
  const Case cases[] = {
      {FileTimeOfUtc(2024, 1, 15, 8, 30, 10), DosDate(2024, 1, 15), DosTime(9, 30, 10)},
      {FileTimeOfUtc(2024, 7, 15, 8, 30, 11), DosDate(2024, 7, 15), DosTime(10, 30, 10)},
      {FileTimeOfUtc(2023, 12, 31, 23, 0, 0), DosDate(2024, 1, 1), DosTime(0, 0, 0)},
      // Outside the years DOS holds: the first and the last moment.
      {FileTimeOfUtc(1975, 6, 15, 12, 0, 0), DosDate(1980, 1, 1), 0},
      {FileTimeOfUtc(2150, 1, 1, 0, 0, 0), DosDate(2107, 12, 31), DosTime(23, 59, 58)},
      {FILETIME{0, 0}, DosDate(1980, 1, 1), 0},
  };
  for (const Case& c : cases) {
    found.ftLastWriteTime = c.when;
    const EntryDetails details = DetailsOf(found, &zone);
    EXPECT_EQ(details.date, c.date) << c.date;
    EXPECT_EQ(details.time, c.time) << c.date;
  }
}

TEST(FoundEntry, SizesOfSixtyFourBitsAndNoneForADirectory) {
  WIN32_FIND_DATAW found{};
  found.dwFileAttributes = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY;
  found.nFileSizeHigh = 3;
  found.nFileSizeLow = 5;
  EntryDetails details = DetailsOf(found);
  EXPECT_EQ(details.size, (uint64_t{3} << 32) + 5);
  EXPECT_TRUE(details.read_only);

  // The size fields still hold 3 and 5, so a size of 0 shows that they are ignored for a
  // directory.
  found.dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY;
  details = DetailsOf(found);
  EXPECT_EQ(details.size, 0u);
  EXPECT_FALSE(details.read_only);
}

TEST(FoundEntry, DotEntriesAreTold) {
  EXPECT_TRUE(IsDotEntry(L"."));
  EXPECT_TRUE(IsDotEntry(L".."));
  EXPECT_FALSE(IsDotEntry(L"..."));
  EXPECT_FALSE(IsDotEntry(L".profile"));
  EXPECT_FALSE(IsDotEntry(L"a"));
}

}  // namespace
}  // namespace nameseek
