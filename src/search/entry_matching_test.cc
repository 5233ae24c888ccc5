#include "search/entry_matching.h"

#include <gtest/gtest.h>

#include "program/test_program.h"

namespace nameseek {
namespace {

using Paths = std::vector<std::string>;

// C:\DOS with files of every kind and a subdirectory whose name holds EDIT.
void AddDosDirectory(TestProgram& t) {
  // Files come back in the order they are added, which is the order the expected hits follow.
  t.Add({"DOS\\", "DOS\\EDIT.COM", "DOS\\edit.exe", "DOS\\FORMAT.COM", "DOS\\E.BAT"});
  t.machine.AddFile(kDriveC, "DOS\\EDIT.HID", kAttrHidden);
  t.machine.AddFile(kDriveC, "DOS\\EDIT.SYS", kAttrSystem);
  // Unlike the hidden and system files above, a read-only file counts as ordinary and must be
  // listed.
  t.machine.AddFile(kDriveC, "DOS\\EDIT.RO", kAttrReadOnly);
  // The subdirectory would be a hit for "EDIT" if directories were listed along with files.
  t.Add({"DOS\\EDIT\\", "DOS\\EDIT\\INNER"});
}

// "OS" lies in the directory, so every file is a hit. "DOS\E" crosses the separator and leaves "E"
// for the start of a name, which edit.exe fails by case. "DOS\" leaves nothing, and every name
// starts with nothing, so again all are hits.
TEST(EntryMatchingTest, TheSearchTextIsAPlainSubstringOfTheWholePath) {
  struct Case {
    std::string_view text;
    Paths hits;
  } const cases[] = {
      {"DOS\\E", {"C:\\DOS\\EDIT.COM", "C:\\DOS\\E.BAT", "C:\\DOS\\EDIT.RO"}},
      {"S\\EDIT.C", {"C:\\DOS\\EDIT.COM"}},
      {"DOS\\",
       {"C:\\DOS\\EDIT.COM", "C:\\DOS\\edit.exe", "C:\\DOS\\FORMAT.COM", "C:\\DOS\\E.BAT",
        "C:\\DOS\\EDIT.RO"}},
      {"\\E", {"C:\\DOS\\EDIT.COM", "C:\\DOS\\E.BAT", "C:\\DOS\\EDIT.RO"}},
      {"S\\EDIT.COM\\", {}},
      {"C:\\DOS\\FORMAT.COM", {"C:\\DOS\\FORMAT.COM"}},
      {"OS",
       {"C:\\DOS\\EDIT.COM", "C:\\DOS\\edit.exe", "C:\\DOS\\FORMAT.COM", "C:\\DOS\\E.BAT",
        "C:\\DOS\\EDIT.RO"}},
      {"EDIT", {"C:\\DOS\\EDIT.COM", "C:\\DOS\\EDIT.RO"}},
      {"C:",
       {"C:\\DOS\\EDIT.COM", "C:\\DOS\\edit.exe", "C:\\DOS\\FORMAT.COM", "C:\\DOS\\E.BAT",
        "C:\\DOS\\EDIT.RO"}},
      {"\\",
       {"C:\\DOS\\EDIT.COM", "C:\\DOS\\edit.exe", "C:\\DOS\\FORMAT.COM", "C:\\DOS\\E.BAT",
        "C:\\DOS\\EDIT.RO"}},
      {".COM", {"C:\\DOS\\EDIT.COM", "C:\\DOS\\FORMAT.COM"}},
      {"EDIT.EXE", {}},  // names are compared as DOS returns them
      {"*", {}},
      {"E?IT", {}},
      {"*.*", {}},
      {"C:\\DOS\\EDIT.COMX", {}},
      {"EDIT.HID", {}},
      {"INNER", {}},  // files of subdirectories are not this directory's
  };
  for (const Case& c : cases) {
    TestProgram t;
    AddDosDirectory(t);
    MatchEntries(t.program, "C:\\DOS", kSubdirectorySeparator, c.text);
    EXPECT_EQ(t.HitPaths(), c.hits) << c.text;
    // Each hit adds one output row, and a file that is no hit adds none.
    EXPECT_EQ(t.program.state.output_row_counter, static_cast<int64_t>(c.hits.size())) << c.text;
  }
}

// The names of a directory are searched together: a text that runs from
// one name into the next is no hit, whatever the names' lengths and the
// text's place in them.
TEST(EntryMatchingTest, ATextIsFoundWithinOneNameOnly) {
  // Neighbours are chosen to spell a search text only when joined: XAB and CDY give ABCD, AQQB.DAT
  // and E give DATE. For ABCD the search must reject the joined match and still go on to find
  // ABCDE. The long names have room for the search's eight-places-at-a-time step, the short texts
  // and ends for its byte-by-byte tail.
  const std::vector<std::string> names = {"XAB",
                                          "CDY",
                                          "LONGNAMEWITHTEXTATTHEEND.TXT",
                                          "TEXTATTHESTART.LONGNAME",
                                          "SHORT",
                                          "ABCDE",
                                          "AQQB.DAT",
                                          "E",
                                          "EEEEEEEEEEEEEEEEEEEEEE"};
  struct Case {
    std::string_view text;
    Paths hits;
  } const cases[] = {
      {"ABCD", {"C:\\DIR\\ABCDE"}},  // not XAB and CDY together
      {"BC", {"C:\\DIR\\ABCDE"}},
      {"YLONG", {}},
      {"TXTTEXT", {}},
      {".TXT", {"C:\\DIR\\LONGNAMEWITHTEXTATTHEEND.TXT"}},
      {"TEXTATTHE", {"C:\\DIR\\LONGNAMEWITHTEXTATTHEEND.TXT", "C:\\DIR\\TEXTATTHESTART.LONGNAME"}},
      {"LONGNAME", {"C:\\DIR\\LONGNAMEWITHTEXTATTHEEND.TXT", "C:\\DIR\\TEXTATTHESTART.LONGNAME"}},
      {"NAMESHORT", {}},
      {"QB", {"C:\\DIR\\AQQB.DAT"}},
      {"EE", {"C:\\DIR\\LONGNAMEWITHTEXTATTHEEND.TXT", "C:\\DIR\\EEEEEEEEEEEEEEEEEEEEEE"}},
      {"EEEEEEEEEEEEEEEEEEEEEE", {"C:\\DIR\\EEEEEEEEEEEEEEEEEEEEEE"}},  // the last place of all
      {"EEEEEEEEEEEEEEEEEEEEEEE", {}},  // one more than the longest run
      {"DATE", {}},
      {"CDYLONGNAMEWITHTEXTATTHEEND.TXTTEXT", {}},
  };
  for (const Case& c : cases) {
    TestProgram t;
    t.Add({"DIR\\"});
    for (const std::string& name : names) t.machine.AddFile(kDriveC, "DIR\\" + name);
    MatchEntries(t.program, "C:\\DIR", kSubdirectorySeparator, c.text);
    EXPECT_EQ(t.HitPaths(), c.hits) << c.text;
  }
}

// Each hit line does finds of its own through the same finder. If lines were written while the
// directory was still being scanned, the next find could carry on from the hit's re-find and lose
// A2 or A3. B lies between the hits to show that the scan passes over a miss.
TEST(EntryMatchingTest, EveryHitOfTheListingGetsItsLineThoughHitLinesSearchAgain) {
  TestProgram t;
  t.Add({"A1", "A2", "B", "A3"});
  MatchEntries(t.program, "C:", kRootSeparator, "A");
  EXPECT_EQ(t.HitPaths(), (Paths{"C:\\A1", "C:\\A2", "C:\\A3"}));
  EXPECT_EQ(t.Lines()[0], "C:\\A1 a 00/00/1980 00:00          0");
}

// Both listings come back empty, so the loop over the files never runs; the search text would
// match the locked file if it were listed.
TEST(EntryMatchingTest, ADirectoryThatCannotBeListedGivesNothing) {
  TestProgram t;
  t.Add({"LOCKED\\", "LOCKED\\A"});
  t.machine.SetUnreadable(kDriveC, "LOCKED");
  MatchEntries(t.program, "C:\\LOCKED", kSubdirectorySeparator, "A");
  MatchEntries(t.program, "C:\\MISSING", kSubdirectorySeparator, "A");
  EXPECT_EQ(t.machine.standard_output(), "");
}

TEST(EntryMatchingTest, TheFileListGrowsForADirectoryOfManyFilesAndIsReused) {
  TestProgram t;
  constexpr int kFiles = 8100;
  t.Add({"BIG\\", "SMALL\\", "SMALL\\ONE"});
  for (int i = 1; i <= kFiles; ++i) t.machine.AddFile(kDriveC, "BIG\\F" + std::to_string(i));
  MatchEntries(t.program, "C:\\BIG", kSubdirectorySeparator, "F");
  const Paths hits = t.HitPaths();
  ASSERT_EQ(hits.size(), static_cast<size_t>(kFiles));
  EXPECT_EQ(hits.front(), "C:\\BIG\\F1");
  // Also shows that the order is that of the find: sorted by name, F999 would come last.
  EXPECT_EQ(hits.back(), "C:\\BIG\\F8100");

  // The next directory's test reads only its own files, not what the list
  // still holds from the last one.
  MatchEntries(t.program, "C:\\SMALL", kSubdirectorySeparator, "C:");
  // HitPaths reads the whole stream, so the hits of both calls are counted. "C:" matches any path,
  // so even one leftover name tested from the big directory would raise the count above 8101.
  EXPECT_EQ(t.HitPaths().size(), static_cast<size_t>(kFiles + 1));
  EXPECT_EQ(t.HitPaths().back(), "C:\\SMALL\\ONE");
}

// Code 10 is the first one past the range and must stay silent. PLAIN, in the same directory, must
// not be alerted along with its neighbour, hence one beep and not two.
TEST(EntryMatchingTest, APathWithACodeFromOneToNineRaisesTheAlertOnTheScreen) {
  for (int code = 1; code <= 10; ++code) {
    TestProgram t;
    const std::string name = std::string("A") + static_cast<char>(code) + "B";
    t.Add({"DIR\\", "DIR\\PLAIN"});
    t.machine.AddFile(kDriveC, "DIR\\" + name);
    // No path holds this text, so whatever appears comes from the alert alone.
    MatchEntries(t.program, "C:\\DIR", kSubdirectorySeparator, "NOWHERE");
    const bool alert = code <= 9;
    EXPECT_EQ(t.machine.beeps(), alert ? 1 : 0) << "code " << code;
    EXPECT_EQ(t.machine.RowTextTrimmed(2), alert ? "C:\\DIR\\" + name : "") << "code " << code;
    // The alert ends row 1, writes the path on row 2 and ends that too, leaving the cursor on row
    // 3. Without an alert it has not moved.
    EXPECT_EQ(t.program.console.screen.cursor(), (CursorPos{alert ? 3 : 1, 1})) << "code " << code;
    // Nothing of the alert goes to the output stream or its row counter.
    EXPECT_EQ(t.machine.standard_output(), "") << "code " << code;
    EXPECT_EQ(t.program.state.output_row_counter, 0) << "code " << code;
  }
}

TEST(EntryMatchingTest, ACodeInTheDirectoryRaisesTheAlertForEachOfItsFiles) {
  TestProgram t;
  // The hex escape ends at R, which is no hex digit; a letter from A to F there would be taken
  // into the code.
  const std::string dir = "D\x01R";
  t.Add({dir + "\\", dir + "\\ONE", dir + "\\TWO"});
  MatchEntries(t.program, "C:\\" + dir, kSubdirectorySeparator, "NOWHERE");
  EXPECT_EQ(t.machine.beeps(), 2);
  EXPECT_EQ(t.machine.RowTextTrimmed(2), "C:\\" + dir + "\\ONE");
  // Row 3 stays blank: the first alert leaves the cursor there, and the second begins by ending
  // that line.
  EXPECT_EQ(t.machine.RowTextTrimmed(4), "C:\\" + dir + "\\TWO");
}

// The tab is code 9, the top of the alert range. One path gets both the alert and the line, while
// TABLE gets the line only.
TEST(EntryMatchingTest, AnAlertedPathThatMatchesAlsoGetsItsHitLine) {
  TestProgram t;
  const std::string name = "TAB\tED";
  t.machine.AddFile(kDriveC, name);
  t.machine.AddFile(kDriveC, "TABLE");
  MatchEntries(t.program, "C:", kRootSeparator, "TAB");
  EXPECT_EQ(t.machine.beeps(), 1);
  EXPECT_EQ(t.machine.RowTextTrimmed(2), "C:\\" + name);
  // In the stream the tab shows as on the screen.
  EXPECT_EQ(t.HitPaths(), (Paths{"C:\\TAB○ED", "C:\\TABLE"}));
}

TEST(EntryMatchingTest, HoldsControlCharacter) {
  EXPECT_FALSE(HoldsControlCharacter("C:\\PLAIN.TXT"));
  EXPECT_FALSE(HoldsControlCharacter(std::string("C:\\A\nB\x7F\x1F")));
  EXPECT_FALSE(HoldsControlCharacter("C:\\caf\xC3\xA9"));
  EXPECT_TRUE(HoldsControlCharacter(std::string("C:\\\x01")));
  EXPECT_TRUE(HoldsControlCharacter(std::string("\x09")));
  // Every code at every place of a path long enough to be looked at
  // several words at a time, then a word, then a byte at a time.
  constexpr size_t kLength = 75;
  for (int code = 0; code < 256; ++code) {
    for (size_t at = 0; at < kLength; ++at) {
      std::string path(kLength, 'x');
      path[at] = static_cast<char>(code);
      EXPECT_EQ(HoldsControlCharacter(path), code >= 1 && code <= 9) << code << " at " << at;
    }
  }
}

}  // namespace
}  // namespace nameseek
