#include "search/walk.h"

#include <gtest/gtest.h>

#include "program/test_program.h"

namespace nameseek {
namespace {

using Paths = std::vector<std::string>;

// Walks drive C: the way the drive run loop does; returns the counter.
int64_t WalkDriveC(TestProgram& t, const std::string& search_text) {
  int64_t counter = 1;
  WalkDir(t.program, t.program.state.current_drive, counter, search_text);
  return counter;
}

TEST(WalkTest, TheExampleTree) {
  TestProgram t;
  t.Add({"A.TXT", "D1\\", "B.TXT", "D2\\", "D1\\X", "D1\\D11\\", "D1\\D11\\Z", "D2\\W"});
  EXPECT_EQ(WalkDriveC(t, "\\"), 4);
  EXPECT_EQ(t.HitPaths(),
            (Paths{"C:\\A.TXT", "C:\\B.TXT", "C:\\D1\\X", "C:\\D1\\D11\\Z", "C:\\D2\\W"}));
  // Of the table, what the walk could still read: the last scan's end.
  const DirectoryTable& table = t.program.state.directory_table;
  EXPECT_EQ(table.kept(), 1u);
  ASSERT_TRUE(table.Find(5).has_value());
  EXPECT_EQ(*table.Find(5), "");
  // The root's files have one blank after the path, the others two.
  EXPECT_EQ(t.Lines()[1], "C:\\B.TXT a 00/00/1980 00:00          0");
  EXPECT_EQ(t.Lines()[2], "C:\\D1\\X  a 00/00/1980 00:00          0");
}

TEST(WalkTest, OrderOfVisitsAndWhatIsEntered) {
  struct Case {
    std::string_view title;
    std::vector<std::string_view> entries;
    std::string search_text;
    Paths hits;
    int64_t counter;
  } const cases[] = {
      {"empty drive", {}, "\\", {}, 1},
      {"first and last name of their parents are subdirectories",
       {"S1\\", "A", "S2\\", "B", "S3\\", "S1\\F1", "S2\\F2", "S3\\F3", "S2\\T1\\", "S2\\G",
        "S2\\T2\\", "S2\\T1\\H", "S2\\T2\\I"},
       "\\",
       {"C:\\A", "C:\\B", "C:\\S1\\F1", "C:\\S2\\F2", "C:\\S2\\G", "C:\\S2\\T1\\H", "C:\\S2\\T2\\I",
        "C:\\S3\\F3"},
       6},
      {"only subdirectories",
       {"P\\", "Q\\", "P\\P1\\", "P\\P2\\", "Q\\Q1\\", "P\\P2\\FILE"},
       "\\",
       {"C:\\P\\P2\\FILE"},
       6},
      {"a directory's name brings in every file below it",
       {"KEEP\\", "OTHER\\", "KEEP\\A", "KEEP\\SUB\\", "KEEP\\SUB\\B", "OTHER\\C"},
       "KEEP",
       {"C:\\KEEP\\A", "C:\\KEEP\\SUB\\B"},
       4},
      {"a matching directory without files gives no line",
       {"MATCH\\", "MATCH\\EMPTY\\", "OTHER.TXT"},
       "MATCH",
       {},
       3},
      {"lower-case directory names are upper-cased for their own files only",
       {"dos\\", "dos\\sub\\", "dos\\sub\\f", "dos\\g"},
       "DOS",
       {"C:\\DOS\\sub\\f"},
       3},
  };
  for (const Case& c : cases) {
    TestProgram t;
    for (std::string_view e : c.entries) t.Add({e});
    EXPECT_EQ(WalkDriveC(t, c.search_text), c.counter) << c.title;
    EXPECT_EQ(t.HitPaths(), c.hits) << c.title;
  }
}

TEST(WalkTest, HiddenAndSystemDirectoriesAreNotEntered) {
  TestProgram t;
  t.machine.AddDirectory(kDriveC, "HIDDEN", kAttrHidden);
  t.machine.AddDirectory(kDriveC, "SYSTEM", kAttrSystem);
  t.Add({"HIDDEN\\HIDDEN.TXT", "HIDDEN\\SUB\\", "HIDDEN\\SUB\\HIDDEN2", "SYSTEM\\HIDDEN3", "SEEN\\",
         "SEEN\\HIDDEN4"});
  EXPECT_EQ(WalkDriveC(t, "HIDDEN"), 2);
  EXPECT_EQ(t.HitPaths(), Paths{"C:\\SEEN\\HIDDEN4"});
}

// While a directory is walked, the table holds the paths of the directories
// on the way to it and the names their scans stand at; nothing of the
// directories walked before, on this drive or an earlier one.
TEST(WalkTest, TheTableHoldsOnlyTheDirectoriesOnTheCurrentPath) {
  TestProgram t;
  t.Add({"D1\\", "D2\\", "D3\\"});
  EXPECT_EQ(WalkDriveC(t, "X"), 4);
  t.machine.AddDrive(4, MakeDrive(8, 1000, 500));
  for (const char* dir : {"A", "A\\B", "C", "C\\E"}) t.machine.AddDirectory(4, dir);
  t.machine.AddFile(4, "C\\E\\HIT");
  t.program.state.current_drive = "D:";
  std::vector<std::pair<int64_t, std::string>> seen;
  t.machine.OnStandardOutput([&] {
    if (!seen.empty()) return;  // the table as the hit line begins
    const DirectoryTable& table = t.program.state.directory_table;
    for (int64_t slot = 0; slot < 10; ++slot) {
      if (const auto text = table.Find(slot)) seen.emplace_back(slot, std::string(*text));
    }
  });
  int64_t counter = 1;
  WalkDir(t.program, t.program.state.current_drive, counter, "HIT");
  EXPECT_EQ(counter, 5);
  // The hit's directory is the 4th entered: the root's scan stands at C
  // (slot 4), C's at E (slot 5), whose own scan has not begun; the slots of
  // A and A\B are gone.
  EXPECT_EQ(seen, (std::vector<std::pair<int64_t, std::string>>{{4, "D:\\C"}, {5, "D:\\C\\E"}}));
}

TEST(WalkTest, EachDirectoryIsReadFromTheDiskOnce) {
  TestProgram t;
  t.Add({"A.TXT", "D1\\", "B.TXT", "D2\\", "D1\\X", "D1\\D11\\", "D1\\D11\\Z", "D2\\W", "D1\\D12\\",
         "D1\\D12\\Y"});
  const int before = t.machine.directory_reads();
  EXPECT_EQ(WalkDriveC(t, "\\"), 5);
  EXPECT_EQ(t.HitPaths().size(), 6u);
  EXPECT_EQ(t.machine.directory_reads() - before, 5);
}

TEST(WalkTest, MoreDirectoriesThanTheClassicTableHeld) {
  TestProgram t;
  constexpr int kTop = 90;
  constexpr int kBelowEach = 90;  // 90 + 90 * 90 = 8190 directories
  for (int i = 0; i < kTop; ++i) {
    const std::string top = "T" + std::to_string(i);
    t.machine.AddDirectory(kDriveC, top);
    for (int j = 0; j < kBelowEach; ++j)
      t.machine.AddDirectory(kDriveC, top + "\\S" + std::to_string(j));
  }
  t.Add({"T0\\S0\\FIRST", "T89\\S89\\LAST"});
  EXPECT_EQ(WalkDriveC(t, "\\"), 1 + kTop + kTop * kBelowEach);
  EXPECT_EQ(t.HitPaths(), (Paths{"C:\\T0\\S0\\FIRST", "C:\\T89\\S89\\LAST"}));
  EXPECT_LE(t.program.state.directory_table.kept(), 3u) << "slots of directories walked are let go";
}

TEST(WalkTest, MoreFilesInADirectoryThanTheClassicListHeld) {
  TestProgram t;
  constexpr int kFiles = 8500;
  t.Add({"BIG\\"});
  for (int i = 0; i < kFiles; ++i) t.machine.AddFile(kDriveC, "BIG\\F" + std::to_string(i));
  t.Add({"BIG\\AFTER\\", "BIG\\AFTER\\F"});
  EXPECT_EQ(WalkDriveC(t, "F"), 3);
  const Paths hits = t.HitPaths();
  ASSERT_EQ(hits.size(), static_cast<size_t>(kFiles + 1));
  EXPECT_EQ(hits[kFiles - 1], "C:\\BIG\\F8499");
  EXPECT_EQ(hits.back(), "C:\\BIG\\AFTER\\F");
}

TEST(WalkTest, ATreeMoreThanAHundredLevelsDeep) {
  TestProgram t;
  constexpr int kDepth = 150;
  std::string dir;
  for (int level = 0; level < kDepth; ++level) {
    dir += (dir.empty() ? "L" : "\\L") + std::to_string(level);
    t.machine.AddDirectory(kDriveC, dir);
  }
  t.machine.AddFile(kDriveC, dir + "\\BOTTOM");
  t.machine.AddFile(kDriveC, "L0\\TOP");
  EXPECT_EQ(WalkDriveC(t, "\\"), 1 + kDepth);
  EXPECT_EQ(t.HitPaths(), (Paths{"C:\\L0\\TOP", "C:\\" + dir + "\\BOTTOM"}));
}

}  // namespace
}  // namespace nameseek
