// What the finds cost the disk: a depth-first walk with the program's
// pattern of scans (file test, attribute query and re-find of every file,
// re-positioning after every subdirectory) reads each directory once, and
// a large directory stays cheap to look names up in.
#include "dos_services/directory_cache.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "dos_services/find_pattern.h"
#include "machine/dta.h"
#include "test_machine/dos_calls.h"
#include "test_machine/test_machine.h"

namespace nameseek {
namespace {

std::string Numbered(std::string prefix, int i) { return prefix.append(std::to_string(i)); }

// Walks a drive as the program does, through DOS calls only.
class Walker {
 public:
  explicit Walker(TestMachine& m)
      : m_(m),
        dta_(m.Allocate(dta::kBytes)),
        attribute_dta_(m.Allocate(dta::kBytes)),
        pattern_(m.Allocate(4096)) {}

  void Walk(const std::string& dir) {
    FileTest(dir);
    uint32_t taken = 0;  // raw entries taken from the scan, "." and ".." included
    for (bool found = Find(dta_, dir + "\\*.*", 0x10); found; found = Next(dta_)) {
      ++taken;
      const DtaFields f = ReadDta(m_, dta_);
      if (f.name == "." || f.name == ".." || !(f.attribute & kAttrDirectory)) continue;
      Walk(dir + "\\" + f.name);
      EXPECT_TRUE(Find(dta_, dir + "\\*.*", 0x10));
      EXPECT_TRUE(m_.RepeatFindNext(taken - 1));
    }
  }

  std::vector<std::string> files_tested;

 private:
  void FileTest(const std::string& dir) {
    std::vector<std::string> paths;
    for (bool found = Find(dta_, dir + "\\*.*", 0); found; found = Next(dta_)) {
      paths.push_back(dir + "\\" + ReadDta(m_, dta_).name);
    }
    for (const std::string& path : paths) {
      files_tested.push_back(path);
      EXPECT_TRUE(Find(attribute_dta_, path, 0x37)) << path;
      EXPECT_TRUE(Find(dta_, path, 0)) << path;  // the hit line's re-find
      ReadDta(m_, dta_);
    }
  }

  bool Find(FarPtr dta, const std::string& pattern, uint8_t mask) {
    std::string text = pattern;
    text.push_back('\0');
    m_.WriteMemory(pattern_, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    SetDta(dta);
    regs_.ax = 0x4E00;
    regs_.cx = mask;
    regs_.ds = pattern_.segment;
    regs_.dx = pattern_.offset;
    m_.Intr(0x21, regs_);
    return !(regs_.flags & kCarryFlag);
  }

  bool Next(FarPtr dta) {
    SetDta(dta);
    regs_.ax = 0x4F00;
    m_.Intr(0x21, regs_);
    return !(regs_.flags & kCarryFlag);
  }

  void SetDta(FarPtr dta) {
    regs_.ax = 0x1A00;
    regs_.ds = dta.segment;
    regs_.dx = dta.offset;
    m_.Intr(0x21, regs_);
  }

  TestMachine& m_;
  Regs regs_;
  FarPtr dta_, attribute_dta_, pattern_;
};

class WalkCostTest : public ::testing::Test {
 protected:
  WalkCostTest() { m.AddDrive(3, MakeDrive(8, 1000, 100)); }
  TestMachine m;
};

TEST_F(WalkCostTest, EachDirectoryIsReadOnceAndFilesComeInWalkOrder) {
  m.AddFile(3, "A.TXT");
  m.AddDirectory(3, "D1");
  m.AddFile(3, "B.TXT");
  m.AddDirectory(3, "D2");
  m.AddFile(3, "D1\\X");
  m.AddDirectory(3, "D1\\D11");
  m.AddFile(3, "D1\\D11\\Z");
  m.AddFile(3, "D2\\W");
  m.AddDirectory(3, "D2\\EMPTY");
  m.AddDirectory(3, "HIDDEN", 0x12);
  m.AddFile(3, "HIDDEN\\SECRET");
  Walker walker(m);
  walker.Walk("C:");
  EXPECT_EQ(walker.files_tested, (std::vector<std::string>{"C:\\A.TXT", "C:\\B.TXT", "C:\\D1\\X",
                                                           "C:\\D1\\D11\\Z", "C:\\D2\\W"}));
  EXPECT_EQ(m.directory_reads(), 5);  // the root, D1, D11, D2, EMPTY; never HIDDEN
}

TEST_F(WalkCostTest, DeepAndWideTreesAreReadOncePerDirectory) {
  int directories = 1;
  std::string deep;
  for (int depth = 0; depth < 300; ++depth) {
    deep += depth ? "\\L" : "L";
    deep += std::to_string(depth);
    m.AddDirectory(3, deep);
    m.AddFile(3, deep + "\\F");
    ++directories;
  }
  for (int i = 0; i < 3000; ++i) {
    const std::string dir = Numbered("W", i);
    m.AddDirectory(3, dir);
    m.AddFile(3, dir + "\\G");
    ++directories;
  }
  Walker walker(m);
  walker.Walk("C:");
  EXPECT_EQ(walker.files_tested.size(), 300u + 3000u);
  EXPECT_EQ(m.directory_reads(), directories);
}

TEST_F(WalkCostTest, EveryFileOfALargeDirectoryIsFoundByItsName) {
  constexpr int kFiles = 100'000;
  for (int i = 0; i < kFiles; ++i) {
    m.AddFile(3, Numbered("F", i), 0x20, 0, 0, static_cast<uint64_t>(i));
  }
  Walker walker(m);
  walker.Walk("C:");
  ASSERT_EQ(walker.files_tested.size(), static_cast<size_t>(kFiles));
  EXPECT_EQ(walker.files_tested.back(), "C:\\F99999");
  EXPECT_EQ(m.directory_reads(), 1);
}

TEST_F(WalkCostTest, AncestorsStayCachedAndDirectoriesOffThePathAreDropped) {
  m.AddDirectory(3, "A");
  m.AddDirectory(3, "A\\X");
  m.AddFile(3, "A\\X\\F");
  m.AddDirectory(3, "B");
  m.AddFile(3, "B\\G");
  const FarPtr dta = m.Allocate(dta::kBytes);
  const struct {
    const char* pattern;
    int reads_after;
  } steps[] = {
      {"C:\\A\\X\\*.*", 3},                                         // the root, A, X
      {"C:\\A\\*.*", 3},                                            // an ancestor of X
      {"C:\\*.*", 3},       {"C:\\A\\X\\F", 3}, {"C:\\B\\*.*", 4},  // B takes the place of A and X
      {"C:\\A\\*.*", 5},    {"C:\\B\\G", 6},
  };
  for (const auto& step : steps) {
    ScanNames(m, dta, step.pattern, 0x10);
    EXPECT_EQ(m.directory_reads(), step.reads_after) << step.pattern;
  }
}

TEST_F(WalkCostTest, AnOpenScanKeepsItsDirectoryWhenTheCacheDropsIt) {
  m.AddDirectory(3, "A");
  for (const char* name : {"A\\1", "A\\2", "A\\3"}) m.AddFile(3, name);
  m.AddDirectory(3, "B");
  m.AddFile(3, "B\\X");
  const FarPtr dta = m.Allocate(dta::kBytes);
  const FarPtr other = m.Allocate(dta::kBytes);
  Regs regs;
  ASSERT_TRUE(DosFindFirst(m, regs, dta, "C:\\A\\*.*", 0));
  EXPECT_EQ(ScanNames(m, other, "C:\\B\\*.*", 0), (std::vector<std::string>{"X"}));
  ASSERT_TRUE(DosFindNext(m, regs, dta));
  EXPECT_EQ(ReadDta(m, dta).name, "2");
  ASSERT_TRUE(DosFindNext(m, regs, dta));
  EXPECT_EQ(ReadDta(m, dta).name, "3");
  EXPECT_EQ(m.directory_reads(), 3);
}

// The directories on the path share one host path; one that leaves the path
// while a scan holds it keeps its own, so that the details of the entries
// the scan goes on to are still read from the right directory.
TEST_F(WalkCostTest, AScanOfADirectoryThatLeftThePathStillReadsItsDetails) {
  m.SetDetailsOnRequest(true);  // as a host reads them: by the directory's host path
  m.AddDirectory(3, "DEEP");
  m.AddDirectory(3, "DEEP\\ER");
  for (const char* name : {"DEEP\\ER\\1", "DEEP\\ER\\2", "DEEP\\ER\\3"}) {
    m.AddFile(3, name, 0x20, 0, 0,
              static_cast<uint64_t>(std::string_view(name).back() - '0' + 100));
  }
  m.AddDirectory(3, "OTHER");
  m.AddFile(3, "OTHER\\X", 0x20, 0, 0, 7);
  const FarPtr dta = m.Allocate(dta::kBytes);
  const FarPtr other = m.Allocate(dta::kBytes);
  Regs regs;
  ASSERT_TRUE(DosFindFirst(m, regs, dta, "C:\\DEEP\\ER\\*.*", 0));
  EXPECT_EQ(ReadDta(m, dta).size, 101u);
  ASSERT_TRUE(DosFindFirst(m, regs, other, "C:\\OTHER\\*.*", 0));  // DEEP and ER leave the path
  EXPECT_EQ(ReadDta(m, other).size, 7u);
  ASSERT_TRUE(DosFindNext(m, regs, dta));
  EXPECT_EQ(ReadDta(m, dta).name, "2");
  EXPECT_EQ(ReadDta(m, dta).size, 102u);
  ASSERT_TRUE(DosFindNext(m, regs, dta));
  EXPECT_EQ(ReadDta(m, dta).size, 103u);
  EXPECT_EQ(m.directory_reads(), 4);
}

// Directories by their host paths, each holding one subdirectory: a chain.
class ChainSource : public DirectorySource {
 public:
  // Level i below the root has host name hosts[i] and DOS name dos[i].
  ChainSource(std::vector<std::string> hosts, std::vector<std::string> dos) {
    std::string path;
    for (size_t i = 0; i < hosts.size(); ++i) {
      below_[path] = {hosts[i], dos[i]};
      path += (path.empty() ? "" : "/") + hosts[i];
    }
  }
  bool ReadDirectory(int, std::string_view dir, DirectoryListing& out) override {
    const auto it = below_.find(std::string(dir));
    if (it != below_.end()) out.Add(it->second.first, it->second.second, kAttrDirectory);
    out.Add("file", "FILE", kAttrArchive);
    return true;
  }
  std::optional<EntryDetails> ReadDetails(int, std::string_view, std::string_view,
                                          uint8_t&) override {
    return std::nullopt;
  }

 private:
  std::map<std::string, std::pair<std::string, std::string>> below_;
};

// The deepest directory of the path that a pattern names, as a look at the
// levels one by one from the root finds it: each leading component the
// level's DOS name, none past the path, the final name never, and no level
// whose name holds "\" (never one component).
size_t DeepestNamedOneByOne(const std::vector<std::string>& dos, const FindPattern& pattern) {
  size_t depth = 0;
  while (depth < dos.size() && depth + 1 < pattern.size() &&
         dos[depth].find('\\') == std::string::npos && pattern.component(depth) == dos[depth]) {
    ++depth;
  }
  return depth;
}

// The directory a find starts from is found by halving the path: its
// answer must be that of the look at every level, for patterns that follow
// the path to each depth, part from it within a name or at a name's end,
// or go on below it.
TEST(DirectoryCacheTest, DeepestOnPathAgreesWithALookAtEveryLevel) {
  // Names that begin one another ("L1", "L12"); in the second chain one
  // level's name holds "\\".
  for (const int backslash_at : {-1, 120}) {
    std::vector<std::string> dos;
    for (int i = 0; i < 150; ++i) {
      dos.push_back(i == backslash_at ? "X\\Y" : Numbered("L", i % 7 == 0 ? i / 7 : i));
    }
    ChainSource source(dos, dos);
    DirectoryCache cache(source);
    std::shared_ptr<CachedDirectory> dir = cache.Root(3);
    ASSERT_TRUE(dir);
    for (size_t i = 0; i < dos.size(); ++i) {
      dir = cache.Child(dir, 0);
      ASSERT_TRUE(dir) << i;
    }
    std::vector<std::string> patterns = {"", "*.*", "L0", "L0\\*.*", "L\\*.*", "L0\\L1"};
    std::string path;
    for (size_t i = 0; i < dos.size(); ++i) {
      path += (i ? "\\" : "") + dos[i];
      patterns.push_back(path);                 // the level itself as the final name
      patterns.push_back(path + "\\*.*");       // its files
      patterns.push_back(path + "\\SUB\\*.*");  // below it, off the path
      patterns.push_back(path + "9\\*.*");      // a name the level's begins
      patterns.push_back(path.substr(0, path.size() - 1) + "\\*.*");  // one the level's ends
    }
    for (const std::string& text : patterns) {
      const FindPattern pattern(3, text);
      const auto start = cache.DeepestOnPath(pattern);
      ASSERT_TRUE(start) << text;
      EXPECT_EQ(start->components, DeepestNamedOneByOne(dos, pattern)) << text;
    }
    EXPECT_FALSE(cache.DeepestOnPath(FindPattern(4, "L0\\*.*"))) << "another drive";
  }
}

TEST(CachedDirectoryTest, NamesAreIndexedUpperCasedWithTheirDuplicatesInOrder) {
  DirectoryListing listing;
  listing.Add("Readme", "Readme", 0x20);
  listing.Add("sub", "sub", 0x10);
  listing.Add("README", "README", 0x20);
  listing.Add("x\\y", "x\\y", 0x20);
  CachedDirectory dir(3, 0, std::move(listing));
  EXPECT_EQ(dir.EntriesNamed("README"), (std::vector<uint32_t>{0, 2}));
  EXPECT_EQ(dir.EntriesNamed("SUB"), (std::vector<uint32_t>{1}));
  EXPECT_TRUE(dir.EntriesNamed("Readme").empty());
  EXPECT_TRUE(dir.HasNamesWithBackslash());
  EXPECT_FALSE(dir.HasNamesWithWildcards());
  EXPECT_EQ(*dir.AllMatching(0x00), (ScanPositions{0, 2, 3}));
  EXPECT_EQ(*dir.AllMatching(0x10), (ScanPositions{0, 1, 2, 3}));
  dir.SetAttribute(2, 0x02);
  EXPECT_EQ(*dir.AllMatching(0x00), (ScanPositions{0, 3})) << "lists follow a changed attribute";
}

// A scan of every name returns every position without a list exactly when
// the list would have held them all: the mask passes every attribute, no
// entry is a volume label and every name fits the DTA.
TEST(CachedDirectoryTest, EveryEntryMatchesExactlyWhenTheListHoldsEveryPosition) {
  const std::string too_long(kLongestFoundName + 1, 'L');
  const struct {
    const char* what;
    std::vector<std::pair<std::string, uint8_t>> entries;
  } cases[] = {
      {"empty", {}},
      {"files", {{"A", 0x20}, {"B", 0x01}}},
      {"files and a directory", {{"A", 0x20}, {"SUB", 0x10}}},
      {"a hidden file", {{"A", 0x20}, {"H", 0x02}}},
      {"a system directory", {{"S", 0x14}, {"A", 0x00}}},
      {"a volume label", {{"LABEL", 0x08}, {"A", 0x20}}},
      {"a name too long for the DTA", {{"A", 0x20}, {too_long, 0x20}}},
      {"an empty name", {{"A", 0x20}, {"", 0x20}}},
  };
  const uint8_t masks[] = {0x00, 0x02, 0x04, 0x06, 0x08, 0x10, 0x16};
  for (const auto& c : cases) {
    for (const size_t depth : {size_t{0}, size_t{1}}) {
      DirectoryListing listing;
      for (const auto& [name, attribute] : c.entries) listing.Add(name, name, attribute);
      CachedDirectory dir(3, depth, std::move(listing));
      for (const uint8_t mask : masks) {
        ScanPositions every;
        if (dir.LeadingDots(mask) == 2) every = {kDotEntry, kDotDotEntry};
        for (uint32_t i = 0; i < c.entries.size(); ++i) every.push_back(i);
        const bool all = *dir.AllMatching(mask) == every;
        const std::string where = std::string(c.what) + " at depth " + std::to_string(depth) +
                                  ", mask " + std::to_string(mask);
        if (mask == kAttrVolume) {
          EXPECT_FALSE(dir.EveryEntryMatches(mask)) << where;
        } else {
          EXPECT_EQ(dir.EveryEntryMatches(mask), all) << where;
        }
      }
    }
  }
}

TEST(CachedDirectoryTest, EveryEntryMatchesFollowsAChangedAttribute) {
  DirectoryListing listing;
  listing.Add("A", "A", 0x20);
  listing.Add("B", "B", 0x20);
  CachedDirectory dir(3, 1, std::move(listing));
  EXPECT_TRUE(dir.EveryEntryMatches(0x00));
  dir.SetAttribute(1, 0x22);
  EXPECT_FALSE(dir.EveryEntryMatches(0x00)) << "a file turned hidden";
  EXPECT_TRUE(dir.EveryEntryMatches(0x02));
  dir.SetAttribute(1, 0x20);
  EXPECT_TRUE(dir.EveryEntryMatches(0x00)) << "and back";
}

// A listing whose DOS names are known to be distinct answers lookups from
// the entries near the last one found or returned; the answers must be
// those of its index, wherever the lookups go.
TEST(CachedDirectoryTest, LookupsNearTheLastEntryAgreeWithTheIndex) {
  DirectoryListing plain;
  for (int i = 0; i < 60; ++i) {
    const std::string name = Numbered(i % 3 == 0 ? "sub" : "file", i);
    plain.AddUpperCased(name, i % 3 == 0 ? kAttrDirectory : kAttrArchive);
  }
  DirectoryListing distinct = plain;
  distinct.MakeDosNamesDistinct();
  ASSERT_TRUE(distinct.DosNamesDistinct());
  ASSERT_FALSE(plain.DosNamesDistinct());
  CachedDirectory by_index(3, 0, std::move(plain));
  CachedDirectory nearby(3, 0, std::move(distinct));
  uint32_t seed = 7;
  for (int round = 0; round < 500; ++round) {
    seed = seed * 1103515245 + 12345;
    const uint32_t returned = (seed >> 16) % 60;
    if (round % 2 == 0) nearby.NoteReturned(returned);
    const int which = static_cast<int>((seed >> 8) % 64) - 2;  // some beyond the ends
    const std::string upper =
        Numbered(which % 3 == 0 ? "SUB" : "FILE", which < 0 ? 99 : which + (round % 5 == 0));
    EXPECT_EQ(nearby.EntriesNamed(upper), by_index.EntriesNamed(upper)) << upper;
    EXPECT_EQ(nearby.FirstDirectoryNamed(upper), by_index.FirstDirectoryNamed(upper)) << upper;
  }
}

TEST(CachedDirectoryTest, WildcardsInDosNamesOnlyCount) {
  const struct {
    const char* host;
    const char* dos;
    bool wildcards;
  } cases[] = {{"a*b", "A*B", true},
               {"q?", "Q?", true},
               {"star*", "STAR", false},
               {"plain", "PLAIN", false}};
  for (const auto& c : cases) {
    DirectoryListing listing;
    listing.Add("other", "OTHER", 0x20);
    listing.Add(c.host, c.dos, 0x20);
    CachedDirectory dir(3, 0, std::move(listing));
    EXPECT_EQ(dir.HasNamesWithWildcards(), c.wildcards) << c.dos;
  }
}

}  // namespace
}  // namespace nameseek
