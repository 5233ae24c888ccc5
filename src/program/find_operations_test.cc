/*
 * Runs the find operations against a test machine holding a small fixed drive and checks the
 * names, attributes and failures that come back. The fixture builds the drive anew for each test,
 * and its two helpers drain a scan from its start or from wherever it stands. The finder keeps one
 * open scan, so the order of calls inside a test matters: a find first replaces the scan, a find
 * next or a skip moves it on, and an attribute query must leave it where it was. Several tests
 * compare two routes to the same result instead of listing names.
 */
#include "program/find_operations.h"

#include <gtest/gtest.h>

#include "program/test_program.h"
#include "test_machine/dos_calls.h"

namespace nameseek {
namespace {

// GoogleTest makes a new fixture object for each TEST_F, so entries that one test adds and scans
// it leaves open do not reach the next.
class FindOperationsTest : public ::testing::Test {
 protected:
  FindOperationsTest() {
    // The root holds one entry of every kind; D holds two files and a
    // subdirectory, and starts with "." and "..".
    machine().AddFile(kDriveC, "LABEL", kAttrVolume);
    // Scans return entries in the order they are added here, and the expected lists below rely on
    // it: moving a line changes them.
    machine().AddFile(kDriveC, "F", kAttrArchive);
    machine().AddFile(kDriveC, "R", kAttrReadOnly | kAttrArchive);
    machine().AddFile(kDriveC, "H", kAttrHidden);
    machine().AddFile(kDriveC, "S", kAttrSystem);
    machine().AddDirectory(kDriveC, "D");
    machine().AddDirectory(kDriveC, "HD", kAttrHidden);
    // The trailing backslash makes SUB a directory: mask 10h returns it between Y and Z, and mask
    // 20h leaves it out.
    t.Add({"D\\X", "D\\Y", "D\\SUB\\", "D\\Z"});
  }

  TestMachine& machine() { return t.machine; }
  FindOperations& finder() { return t.program.finder; }

  // The names of a whole scan through FindFirstName and FindNextName.
  std::vector<std::string> Scan(std::string_view pattern, uint8_t mask) {
    std::vector<std::string> names;
    // The empty name ends the loop, and a find that fails gives the same empty name, so a failed
    // scan and an empty directory both yield an empty list.
    for (std::string n = finder().FindFirstName(pattern, mask); !n.empty();
         n = finder().FindNextName()) {
      names.push_back(n);
    }
    return names;
  }

  // What is left of the open scan.
  std::vector<std::string> Rest() {
    std::vector<std::string> names;
    // Uses the scan up: a second call without a new find first returns nothing.
    for (std::string n = finder().FindNextName(); !n.empty(); n = finder().FindNextName()) {
      names.push_back(n);
    }
    return names;
  }

  TestProgram t;
};

using Names = std::vector<std::string>;

// Bits 01h and 20h go first, then 08h is looked at: 37h loses 21h and stays 16h, while 3Fh becomes
// 1Eh, which still holds 08h and so ends as 08h alone.
TEST(ReduceFindMaskTest, DropsReadOnlyAndArchiveAndKeepsAVolumeSearchAlone) {
  struct Case {
    uint8_t mask;
    uint8_t reduced;
  } const cases[] = {
      {0x20, 0x00}, {0x01, 0x00}, {0x21, 0x00}, {0x10, 0x10}, {0x30, 0x10},
      {0x16, 0x16}, {0x37, 0x16}, {0x08, 0x08}, {0x18, 0x08}, {0x3F, 0x08},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReduceFindMask(c.mask), c.reduced) << "mask " << int{c.mask};
  }
}

// Hidden, system and directory entries need their bits in the mask, and an entry with two of them
// needs both: 10h returns D but not HD, 12h returns HD too, and S stays out for want of 04h. R
// comes back even with mask 00h, since read-only excludes nothing.
TEST_F(FindOperationsTest, TheMaskDecidesWhichEntriesAScanReturns) {
  struct Case {
    uint8_t mask;
    Names names;
  } const cases[] = {
      {0x20, {"F", "R"}},      {0x01, {"F", "R"}},      {0x00, {"F", "R"}},
      {0x10, {"F", "R", "D"}}, {0x30, {"F", "R", "D"}}, {0x12, {"F", "R", "H", "D", "HD"}},
      {0x08, {"LABEL"}},       {0x18, {"LABEL"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Scan("C:\\*.*", c.mask), c.names) << "mask " << int{c.mask};
  }
}

TEST_F(FindOperationsTest, DotEntriesAreNeverReturned) {
  EXPECT_EQ(Scan("C:\\D\\*.*", 0x10), (Names{"X", "Y", "SUB", "Z"}));
  EXPECT_EQ(Scan("C:\\D\\*.*", 0x20), (Names{"X", "Y", "Z"}));
  EXPECT_EQ(Scan("C:\\D\\SUB\\*.*", 0x10), Names{});
}

TEST_F(FindOperationsTest, AllNamesAreAppendedAfterAColonOrABackslash) {
  EXPECT_EQ(Scan("C:", 0x20), (Names{"F", "R"}));  // the current directory: the root
  EXPECT_EQ(Scan("C:\\", 0x20), (Names{"F", "R"}));
  // Longer than a drive root, so the finder first tries the path as an entry's own name; only when
  // that fails does it append "*.*" and list D.
  EXPECT_EQ(Scan("C:\\D\\", 0x20), (Names{"X", "Y", "Z"}));
  // Without one the pattern names the entry itself.
  EXPECT_EQ(Scan("C:\\D", 0x10), Names{"D"});
}

TEST_F(FindOperationsTest, APathEndingInABackslashNamesAnEntryWhoseNameEndsSo) {
  // A host name may end in "\": its own path finds it, not a listing.
  machine().AddEntryIn(kDriveC, "D", "Q\\", kAttrArchive, 0, 0, 7);
  machine().AddEntryIn(kDriveC, "D", "Q\\X", kAttrArchive);
  EXPECT_EQ(Scan("C:\\D\\Q\\", 0x20), Names{"Q\\"});
  // No entry is named by this path, so it falls back to the listing, where both names keep their
  // backslash.
  EXPECT_EQ(Scan("C:\\D\\", 0x20), (Names{"X", "Y", "Z", "Q\\", "Q\\X"}));
}

TEST_F(FindOperationsTest, EveryFailureIsTheEmptyName) {
  machine().SetUnreadable(kDriveC, "D\\SUB");
  EXPECT_EQ(finder().FindFirstName("C:\\NONE\\*.*", 0x10), "");
  EXPECT_EQ(finder().FindFirstName("C:\\D\\SUB\\*.*", 0x10), "");
  EXPECT_EQ(finder().FindFirstName("Q:\\*.*", 0x10), "");
  EXPECT_EQ(finder().FindFirstName("", 0x10), "");
  // The failed find first closed the scan, so this returns without a DOS call.
  EXPECT_EQ(finder().FindNextName(), "");
}

TEST_F(FindOperationsTest, TheScanOfADirectoryIsTheScanOfItsAllNamesPattern) {
  machine().SetUnreadable(kDriveC, "D\\SUB");
  // With "\*.*" and the NUL this is 2048 + 4 + 1 = 2053 bytes, which makes the pattern buffer grow
  // beyond its first 1024.
  const std::string too_long(FindOperations::kFirstPatternBytes * 2, 'A');
  const std::string dirs[] = {"C:", "C:\\D", "C:\\D\\SUB", "C:\\NONE", "C:\\D\\", too_long};
  for (const std::string& dir : dirs) {
    for (const uint8_t mask : {0x00, 0x10, 0x16}) {
      const Names expected = Scan(dir + "\\*.*", mask);
      Names names;
      for (std::string_view name = finder().FindFirstNameInDirectoryView(dir, mask); !name.empty();
           name = finder().FindNextNameView()) {
        // The view points into the DTA, which the next find overwrites, so the name is copied
        // before the loop goes on.
        names.emplace_back(name);
      }
      EXPECT_EQ(names, expected) << dir << " " << int{mask};
    }
  }
  // Guards the comparison above, which would also hold if both routes found nothing at all.
  EXPECT_FALSE(Scan("C:\\D\\*.*", 0x10).empty());
}

TEST_F(FindOperationsTest, NamesOfEveryLengthComeWhole) {
  Names expected;
  for (const size_t length : {1u, 7u, 8u, 9u, 63u, 64u, 65u, 128u, 200u, 254u, 255u}) {
    std::string name(length, 'N');
    // The last character is a digit taken from the length (64 gives '4'), so a name cut short
    // loses it and fails the comparison.
    name.back() = static_cast<char>('0' + length % 10);
    machine().AddFile(kDriveC, "D\\SUB\\" + name);
    expected.push_back(name);
  }
  EXPECT_EQ(Scan("C:\\D\\SUB\\*.*", 0), expected);
}

TEST_F(FindOperationsTest, AFindNextBeforeAnyFindFirstFindsNothing) {
  EXPECT_EQ(finder().FindNextName(), "");
  // The count must not be 0 here: skipping no names succeeds even without an open scan.
  EXPECT_FALSE(finder().SkipNames(1));
}

TEST_F(FindOperationsTest, PatternsLongerThanDosPathsAreTakenWhole) {
  // A file 300 characters deep: a pattern cut anywhere would miss it.
  std::string dir;
  for (int level = 0; level < 6; ++level) {
    if (!dir.empty()) dir += '\\';
    dir += std::string(49, static_cast<char>('A' + level));
    machine().AddDirectory(kDriveC, dir);
  }
  machine().AddFile(kDriveC, dir + "\\DEEP.TXT");
  const std::string path = "C:\\" + dir + "\\DEEP.TXT";
  // Six names of 49 and five separators make 299; "C:\" and "\DEEP.TXT" bring the path to 311.
  ASSERT_GT(path.size(), 300u);
  EXPECT_EQ(finder().FindFirstName(path, 0x20), "DEEP.TXT");
  EXPECT_EQ(finder().FileAttributes(path), kAttrArchive);
}

TEST_F(FindOperationsTest, PatternsOfAnyLengthTheMachineHoldsAreTakenWhole) {
  // "*" runs match every name, so only the length decides.
  for (const size_t length :
       {FindOperations::kFirstPatternBytes - 5, FindOperations::kFirstPatternBytes,
        FindOperations::kFirstPatternBytes * 5}) {
    // With "C:\" and the NUL the three patterns take 1023, 1028 and 5124 bytes: the first fits the
    // initial buffer, the second doubles it to 2048, and the third needs more than another
    // doubling to 4096.
    const std::string pattern = "C:\\" + std::string(length, '*');
    EXPECT_EQ(finder().FindFirstName(pattern, 0x20), "F") << length;
    // The query searches the whole root for an entry named by the stars, finds none and starts
    // again, which lands on F.
    EXPECT_EQ(finder().FileAttributes(pattern), kAttrArchive) << length;
  }
  // Beyond the machine's memory: nothing, and the scan is over.
  EXPECT_EQ(finder().FindFirstName("C:\\*.*", 0x20), "F");
  const std::string beyond = "C:\\" + std::string(2 << 20, '*');
  EXPECT_EQ(finder().FindFirstName(beyond, 0x20), "");
  EXPECT_EQ(finder().FindNextName(), "");
  EXPECT_EQ(finder().FileAttributes(beyond), std::nullopt);
}

// A host may hold a file named like a wildcard pattern: the find of its own
// path gives its own facts, though a listing returns it in its place.
TEST_F(FindOperationsTest, AnEntryNamedLikeAPatternIsFoundByItsOwnPath) {
  // The read-only bit tells this file from X, which the same pattern finds first.
  machine().AddFile(kDriveC, "D\\*.*", kAttrReadOnly | kAttrArchive);
  machine().AddFile(kDriveC, "D\\Q?");
  EXPECT_EQ(Scan("C:\\D\\*.*", 0), (Names{"X", "Y", "Z", "*.*", "Q?"}));
  EXPECT_EQ(finder().FindEntryView("C:\\D\\*.*", 0), "*.*");
  EXPECT_EQ(finder().FileAttributes("C:\\D\\*.*"), kAttrReadOnly | kAttrArchive);
  EXPECT_EQ(finder().FindEntryView("C:\\D\\Q?", 0), "Q?");
  EXPECT_EQ(finder().FindEntryView("C:\\D\\X", 0), "X");
  EXPECT_EQ(finder().FindEntryView("C:\\D\\NONE*", 0), "");
  EXPECT_EQ(finder().FindEntryView("C:\\D\\Y*", 0), "Y") << "no entry of that very name";
}

TEST_F(FindOperationsTest, AFindFirstEndsTheScanInProgress) {
  EXPECT_EQ(finder().FindFirstName("C:\\*.*", 0x10), "F");
  EXPECT_EQ(finder().FindFirstName("C:\\D\\*.*", 0x20), "X");
  EXPECT_EQ(Rest(), (Names{"Y", "Z"}));
}

TEST_F(FindOperationsTest, FileAttributesLeavesTheOpenScanAlone) {
  EXPECT_EQ(finder().FindFirstName("C:\\D\\*.*", 0x10), "X");
  EXPECT_EQ(finder().FindNextName(), "Y");
  // The query makes its own DTA current; the find next further down selects the scan's DTA again
  // before it calls DOS.
  EXPECT_EQ(finder().FileAttributes("C:\\R"), kAttrReadOnly | kAttrArchive);
  EXPECT_EQ(finder().FileAttributes("C:\\H"), kAttrHidden);
  EXPECT_EQ(finder().FileAttributes("C:\\D"), kAttrDirectory);
  EXPECT_EQ(finder().FileAttributes("C:\\GONE"), std::nullopt);
  EXPECT_EQ(finder().FindNextName(), "SUB");
  EXPECT_EQ(finder().FileAttributes("C:\\D\\X"), kAttrArchive);
  EXPECT_EQ(finder().FindNextName(), "Z");
  EXPECT_EQ(finder().FindNextName(), "");
}

TEST_F(FindOperationsTest, SkipNamesDoesWhatRepeatedFindNextDoes) {
  const Names all = Scan("C:\\D\\*.*", 0x10);
  // The find first takes X, which leaves three names: counts 0 to 3 succeed, and 4 and 5 run past
  // the end.
  for (uint32_t count = 0; count <= all.size() + 1; ++count) {
    finder().FindFirstName("C:\\D\\*.*", 0x10);
    bool all_found = true;
    // The find stands left of && so that it still runs once all_found is false; the other way
    // round, later calls would be skipped.
    for (uint32_t k = 0; k < count; ++k) all_found = !finder().FindNextName().empty() && all_found;
    const Names expected = Rest();

    finder().FindFirstName("C:\\D\\*.*", 0x10);
    EXPECT_EQ(finder().SkipNames(count), all_found) << "count " << count;
    EXPECT_EQ(Rest(), expected) << "count " << count;
  }
}

TEST_F(FindOperationsTest, AVolumeLabelEndsItsScan) {
  // A second label, so that a scan going on after the first would have something to return.
  machine().AddFile(kDriveC, "LABEL2", kAttrVolume);
  EXPECT_EQ(finder().FindFirstName("C:\\*.*", 0x08), "LABEL");
  EXPECT_EQ(finder().FindNextName(), "");
  finder().FindFirstName("C:\\*.*", 0x08);
  EXPECT_FALSE(finder().SkipNames(1));
}

TEST_F(FindOperationsTest, GetDtaLocatesTheEntryJustFound) {
  machine().AddFile(kDriveC, "D\\BIG", kAttrArchive, DosDate(2024, 5, 17), DosTime(13, 45),
                    uint64_t{5} << 32 | 7);
  ASSERT_EQ(finder().FindFirstName("C:\\D\\BIG", 0x20), "BIG");
  uint16_t segment = 0;
  uint16_t offset = 0;
  // Must come straight after the find: an attribute query in between would leave its own DTA
  // current.
  finder().GetDTA(segment, offset);
  const DtaFields fields = ReadDta(machine(), FarPtr{segment, offset});
  EXPECT_EQ(fields.name, "BIG");
  EXPECT_EQ(fields.attribute, kAttrArchive);
  EXPECT_EQ(fields.date, DosDate(2024, 5, 17));
  EXPECT_EQ(fields.time, DosTime(13, 45));
  // The size is above 32 bits, so a high half lost on the way would leave 7.
  EXPECT_EQ(fields.size, uint64_t{5} << 32 | 7);
}

TEST_F(FindOperationsTest, LongNamesComeBackWhole) {
  const std::string longest(255, 'n');
  const std::string spaced = "a name with blanks.text";
  machine().AddFile(kDriveC, "D\\" + longest);
  machine().AddFile(kDriveC, "D\\" + spaced);
  EXPECT_EQ(Scan("C:\\D\\*.*", 0x20), (Names{"X", "Y", "Z", longest, spaced}));
}

}  // namespace
}  // namespace nameseek
