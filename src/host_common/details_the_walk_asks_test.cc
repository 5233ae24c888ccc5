// Which files' details the walk asks for: those it lists whose whole path
// holds the search text, the match in the directory's path, in the name,
// or across the separator between them.
#include "host_common/details_the_walk_asks.h"

#include <gtest/gtest.h>

#include "machine/dos_interface.h"
#include "machine/drive_number.h"

namespace nameseek {
namespace {

TEST(DetailsTheWalkAsks, AsksForTheListedFilesWhosePathsHoldTheText) {
  const struct {
    const char* text;
    const char* dir;  // host names below the root, as the walk reads them
    const char* name;
    uint8_t attribute;
    bool asked;
  } cases[] = {
      {"WIN", "", "WINTER.TXT", kAttrArchive, true},
      {"WIN", "", "SUMMER.TXT", kAttrArchive, false},
      {"WIN", "usr/windows", "README", kAttrArchive, true},  // in the directory's path
      {"WIN", "usr/win", "README", 0, true},
      {"S\\RE", "docs", "README", kAttrArchive, true},  // across the separator
      {"S\\RE", "docs", "AREADME", kAttrArchive, false},
      {"DOCS\\R", "docs", "README", kAttrArchive, true},
      {"C:\\", "", "ANY", kAttrArchive, true},  // the root's own separator
      {"C:\\", "sub", "ANY", kAttrArchive, true},
      {"C:\\SUB", "", "SUBWAY", kAttrArchive, true},
      {"C:\\SUB", "other", "SUBWAY", kAttrArchive, false},
      {"WIN", "", "WINDOWS", kAttrDirectory, false},  // not what the file test lists
      {"WIN", "", "WIN.HID", kAttrHidden, false},
      {"WIN", "", "WIN.SYS", kAttrSystem | kAttrArchive, false},
      {"WIN", "", "WINLABEL", kAttrVolume, false},
      {"WIN", "", "WIN.RO", kAttrReadOnly | kAttrArchive, true},
      {"", "", "WINTER.TXT", kAttrArchive, false},  // no text, nothing asked
  };
  for (const auto& c : cases) {
    const std::string dos_dir = DosDirectoryPathOf(kDriveC, c.dir);
    DetailsTheWalkAsks asks;
    asks.ForDirectory(c.text, dos_dir);
    EXPECT_EQ(asks.AsksFor(c.attribute, c.name), c.asked)
        << c.text << " in " << dos_dir << " for " << c.name;
  }
}

TEST(DetailsTheWalkAsks, TheDirectoryPathIsTheWalks) {
  EXPECT_EQ(DosDirectoryPathOf(kDriveC, ""), "C:");
  EXPECT_EQ(DosDirectoryPathOf(kDriveC, "usr/share"), "C:\\USR\\SHARE");
  EXPECT_EQ(DosDirectoryPathOf(4, "Mixed/case"), "D:\\MIXED\\CASE");
}

}  // namespace
}  // namespace nameseek
