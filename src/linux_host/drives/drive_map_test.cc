/*
 * Runs the drive map parser over two tables, one of maps it must accept and one of maps it must
 * refuse. Accepted maps are compared entry by entry, in the order written, and refused ones by the
 * whole text of the exception. No path in the tables has to exist, because parsing never looks at
 * the file system.
 */
#include "linux_host/drives/drive_map.h"

#include <gtest/gtest.h>

#include "linux_host/drives/linux_drives.h"

namespace nameseek {
namespace {

// `text` of the parsed entry has no counterpart here, so the first test does not check it.
struct Expected {
  int drive;
  const char* path;
  std::optional<DriveKind> kind;
};

TEST(DriveMapTest, ReadsWellFormedMaps) {
  struct Case {
    const char* map;
    std::vector<Expected> entries;
  };
  // The blank after the last ";" in "C=/a; " counts as a trailing ";", not as an empty entry. In "
  // d : CdRom =/x" the blanks around letter and kind are dropped.
  const Case cases[] = {
      {"C=/srv/dos", {{3, "/srv/dos", std::nullopt}}},
      {"C=/srv/dos;D:cdrom=/mnt/disc;N:remote=/mnt/share",
       {{3, "/srv/dos", std::nullopt},
        {4, "/mnt/disc", DriveKind::kCdrom},
        {14, "/mnt/share", DriveKind::kRemote}}},
      {"c=/a;z:LOCAL=/b;", {{3, "/a", std::nullopt}, {26, "/b", DriveKind::kLocal}}},
      {"A=/", {{1, "/", std::nullopt}}},
      {" d : CdRom =/x", {{4, "/x", DriveKind::kCdrom}}},
      {"E=/with space/and=equals;F=/g",
       {{5, "/with space/and=equals", std::nullopt}, {6, "/g", std::nullopt}}},
      {"C=/a; ", {{3, "/a", std::nullopt}}},
  };
  for (const Case& c : cases) {
    std::vector<DriveMapEntry> entries = ParseDriveMap(c.map);
    // The loop below indexes both lists by the same `i`, so a difference in length has to end the
    // test first.
    ASSERT_EQ(entries.size(), c.entries.size()) << c.map;
    for (size_t i = 0; i < entries.size(); ++i) {
      EXPECT_EQ(entries[i].drive, c.entries[i].drive) << c.map << " #" << i;
      EXPECT_EQ(entries[i].path, c.entries[i].path) << c.map << " #" << i;
      // Compared as optionals: an entry that declares no kind must stay without one, and kLocal in
      // its place would fail.
      EXPECT_EQ(entries[i].kind, c.entries[i].kind) << c.map << " #" << i;
    }
  }
}

TEST(DriveMapTest, RefusesMalformedMapsNamingTheEntry) {
  struct Case {
    const char* map;
    const char* message;
  };
  // The messages hold the entry as written, so "c=/b" keeps its small letter while the drive is
  // named "C:". "\xC3\x84" is one letter in UTF-8, but two bytes outside A to Z.
  const Case cases[] = {
      {"",
       "NAMESEEK_DRIVES is empty: give entries such as C=/home/ana, or unset it to use "
       "the mounted file systems"},
      {"C/srv", "NAMESEEK_DRIVES: entry \"C/srv\": no \"=\" between the drive and the path"},
      {"1=/srv", "NAMESEEK_DRIVES: entry \"1=/srv\": \"1\" is not a drive letter A to Z"},
      {"CD=/srv", "NAMESEEK_DRIVES: entry \"CD=/srv\": \"CD\" is not a drive letter A to Z"},
      {"=/srv", "NAMESEEK_DRIVES: entry \"=/srv\": the drive letter is missing"},
      {"\xC3\x84=/srv",
       "NAMESEEK_DRIVES: entry \"\xC3\x84=/srv\": \"\xC3\x84\" is not a drive letter A to Z"},
      {"C=/a;c=/b", "NAMESEEK_DRIVES: entry \"c=/b\": drive C: is already mapped"},
      {"C=srv", "NAMESEEK_DRIVES: entry \"C=srv\": the path \"srv\" is not absolute"},
      {"C=", "NAMESEEK_DRIVES: entry \"C=\": the path is missing"},
      {"D:tape=/x",
       "NAMESEEK_DRIVES: entry \"D:tape=/x\": unknown kind \"tape\" (local, remote or cdrom)"},
      {"D:=/x",
       "NAMESEEK_DRIVES: entry \"D:=/x\": the kind after \":\" is missing (local, remote or "
       "cdrom)"},
      {"C=/a;;D=/b", "NAMESEEK_DRIVES: entry 2 is empty (\";;\" or a leading \";\")"},
      {";C=/a", "NAMESEEK_DRIVES: entry 1 is empty (\";;\" or a leading \";\")"},
      {";", "NAMESEEK_DRIVES: entry 1 is empty (\";;\" or a leading \";\")"},
  };
  for (const Case& c : cases) {
    try {
      ParseDriveMap(c.map);
      // Reached only when the parser returns. The failure is recorded without ending the loop, so
      // the remaining maps are still tried.
      ADD_FAILURE() << "accepted: " << c.map;
    } catch (const DriveMapError& error) {
      EXPECT_STREQ(error.what(), c.message) << c.map;
    }
  }
}

}  // namespace
}  // namespace nameseek
