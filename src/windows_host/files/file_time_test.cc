#include "windows_host/files/file_time.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "windows_host/files/find_listing.h"
#include "windows_host/files/windows_drives.h"
#include "windows_host/files/windows_test_util.h"

namespace nameseek {
namespace {

FILETIME FileTimeOfYear(WORD year) {
  SYSTEMTIME utc{};
  utc.wYear = year;
  utc.wMonth = 7;
  utc.wDay = 1;
  utc.wHour = 12;
  FILETIME ft{};
  EXPECT_TRUE(SystemTimeToFileTime(&utc, &ft));
  return ft;
}

TEST(FileTime, EveryThreadGetsTheSameTimeOfEveryYear) {
  std::vector<DosDateTime> alone;
  for (WORD year = 1970; year <= 2120; ++year) {
    alone.push_back(DosDateTimeOfFileTime(FileTimeOfYear(year)));
  }
  std::vector<std::thread> threads;
  std::vector<int> differences(16, 0);
  for (int& different : differences) {
    threads.emplace_back([&alone, &different] {
      for (WORD year = 1970; year <= 2120; ++year) {
        const DosDateTime when = DosDateTimeOfFileTime(FileTimeOfYear(year));
        const DosDateTime& expected = alone[year - 1970];
        if (when.date != expected.date || when.time != expected.time) ++different;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int different : differences) EXPECT_EQ(different, 0);
}

// The read-ahead's threads read folders, converting their times and making
// their DOS names distinct, and then end, many at once and while others
// still read. No state of theirs may outlive them: a thread-local object
// with a destructor faulted here when its thread ended.
TEST(FileTime, ThreadsThatReadFoldersEndCleanly) {
  testing::TempTree tree;
  tree.MakeDirectory(L"many");
  for (int i = 0; i < 40; ++i) {
    // Lower-case names, more than are compared pairwise, in several years.
    FILETIME when = FileTimeOfYear(static_cast<WORD>(1990 + i));
    tree.MakeFile(L"many\\file-" + std::to_wstring(i) + L".txt", 1, FILE_ATTRIBUTE_ARCHIVE, when);
  }
  const std::wstring path = LongPathOf(tree.drive(), tree.dir() + "/many");
  for (int round = 0; round < 40; ++round) {
    std::vector<std::thread> threads;
    std::vector<size_t> entries(12, 0);
    for (size_t& count : entries) {
      threads.emplace_back([&path, &count] {
        DirectoryListing listing;
        if (ReadFoundListing(path, FolderPlace{}, listing)) count = listing.size();
      });
    }
    for (std::thread& thread : threads) thread.join();
    for (size_t count : entries) ASSERT_EQ(count, 40u) << "round " << round;
  }
}

}  // namespace
}  // namespace nameseek
