/*
 * Writes hit lines on a simulated machine and compares the exact bytes that reach its standard
 * output. A line rests on two separate lookups, the attribute query before anything is written and
 * the re-find after the line has started. The plain cases let both succeed and vary one column at
 * a time. Later ones make one or both fail, to show which parts of the line depend on which
 * lookup.
 */
#include "report/hit_line.h"

#include <gtest/gtest.h>

#include "program/test_program.h"

namespace nameseek {
namespace {

constexpr uint16_t kEditDate = (11 << 9) | (4 << 5) | 9;  // 9 April 1991
constexpr uint16_t kEditTime = 5 << 11;                   // 5:00

class HitLineTest : public ::testing::Test {
 protected:
  HitLineTest() { t.Add({"DOS\\"}); }

  // The bytes written for one hit on a file added with these fields.
  std::string LineFor(std::string_view path, uint8_t attr, uint16_t date, uint16_t time,
                      uint64_t size, std::string_view separator = "  ") {
    // Dropping the first three characters removes "C:\", so `path` must be a full path on drive C.
    t.machine.AddFile(kDriveC, path.substr(3), attr, date, time, size);
    // The output gathers over all the calls of one test; only what follows this mark belongs to
    // the new line.
    const size_t before = t.machine.standard_output().size();
    WriteHitLine(t.program, path, separator);
    return t.machine.standard_output().substr(before);
  }

  TestProgram t;
};

// The size column is ten characters wide, like its mask, so 413 has seven blanks of padding after
// the one that ends the time column.
TEST_F(HitLineTest, EditComInADirectoryAndInTheRoot) {
  EXPECT_EQ(LineFor("C:\\DOS\\EDIT.COM", kAttrArchive, kEditDate, kEditTime, 413),
            "C:\\DOS\\EDIT.COM  a 04/09/1991 05:00        413\r\n");
  EXPECT_EQ(LineFor("C:\\EDIT.COM", kAttrArchive, kEditDate, kEditTime, 413, " "),
            "C:\\EDIT.COM a 04/09/1991 05:00        413\r\n");
}

// Bit 0 gives the r and bit 5 the a, hence "ra" and not "ar".
TEST_F(HitLineTest, AttributeLettersInBitOrder) {
  struct Case {
    uint8_t attr;
    std::string_view letters;
  } const cases[] = {
      {kAttrReadOnly | kAttrArchive, "ra"},
      {kAttrReadOnly, "r"},
      {0, ""},
      {0x80 | 0x40 | kAttrArchive, "a"},  // bits 6 and 7 are ignored
  };
  int n = 0;
  for (const Case& c : cases) {
    // Each case gets a file name of its own, so that no lookup can meet the file of an earlier
    // case.
    const std::string name = "DOS\\F" + std::to_string(n++);
    EXPECT_EQ(LineFor("C:\\" + name, c.attr, kEditDate, kEditTime, 1),
              "C:\\" + name + "  " + std::string(c.letters) + " 04/09/1991 05:00          1\r\n")
        << int{c.attr};
  }
}

// The blank after the letters is written even when there are none, so it adds to the separator: 1
// + 1 in the root, 2 + 1 elsewhere.
TEST_F(HitLineTest, NoLettersLeaveTwoBlanksInTheRootAndThreeElsewhere) {
  EXPECT_EQ(LineFor("C:\\PLAIN", 0, 0, 0, 0, " "), "C:\\PLAIN  00/00/1980 00:00          0\r\n");
  EXPECT_EQ(LineFor("C:\\DOS\\PLAIN", 0, 0, 0, 0),
            "C:\\DOS\\PLAIN   00/00/1980 00:00          0\r\n");
}

TEST_F(HitLineTest, DateAndTimeColumns) {
  struct Case {
    uint16_t date;
    uint16_t time;
    std::string_view columns;
  } const cases[] = {
      {0, 0, "00/00/1980 00:00"},
      {kEditDate, (23 << 11) | (59 << 5) | 29, "04/09/1991 23:59"},
      {kEditDate, 16 << 11, "04/09/1991 16:00"},
      {(127 << 9) | (12 << 5) | 31, (31 << 11) | (63 << 5), "12/31/2107 31:63"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string name = "DOS\\T" + std::to_string(n++);
    EXPECT_EQ(LineFor("C:\\" + name, kAttrArchive, c.date, c.time, 0),
              "C:\\" + name + "  a " + std::string(c.columns) + "          0\r\n");
  }
}

// 99,999,999 just fills the mask. A larger size is not cut: it gets a leading % and widens the
// line. The last case, 5 shifted left by 40, has a low half of 0, so it would show as 0 if the
// high 32 bits were lost.
TEST_F(HitLineTest, SizeColumn) {
  struct Case {
    uint64_t size;
    std::string_view column;
  } const cases[] = {
      {0, "         0"},
      {413, "       413"},
      {99'999'999, "99,999,999"},
      {123'456'789, "%123,456,789"},
      {2'147'483'648, "%2,147,483,648"},
      {uint64_t{3} << 30, "%3,221,225,472"},
      {uint64_t{5} << 40, "%5,497,558,138,880"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string name = "DOS\\S" + std::to_string(n++);
    const std::string line = LineFor("C:\\" + name, kAttrArchive, kEditDate, kEditTime, c.size);
    const std::string head = "C:\\" + name + "  a 04/09/1991 05:00 ";
    EXPECT_EQ(line, head + std::string(c.column) + "\r\n") << c.size;
    // The size also stays in the program state after the line is written.
    EXPECT_EQ(t.program.state.hit_size, static_cast<int64_t>(c.size));
  }
}

TEST_F(HitLineTest, ARefindThatFindsNothingLeavesOutDateAndTime) {
  // The attribute query sees a hidden file; the re-find, for ordinary
  // files only, does not.
  EXPECT_EQ(LineFor("C:\\DOS\\SECRET", kAttrHidden | kAttrArchive, kEditDate, kEditTime, 77),
            "C:\\DOS\\SECRET  ha          0\r\n");
  EXPECT_EQ(t.program.state.hit_size, 0);
}

// The twelve blanks are the separator's two, the one after the missing letters and nine of padding
// before the 0. The line still counts as an output row.
TEST_F(HitLineTest, AFileThatVanishedGetsNeitherLettersNorDate) {
  WriteHitLine(t.program, "C:\\DOS\\GONE", "  ");
  EXPECT_EQ(t.machine.standard_output(), "C:\\DOS\\GONE            0\r\n");
  EXPECT_EQ(t.program.state.output_row_counter, 1);
}

// The letters survive because they were read before the first write; the date is missing because
// the re-find comes after it. Swapping either lookup with that write would change the line.
TEST_F(HitLineTest, AttributesAreQueriedBeforeTheLineAndTheFileFoundAgainAfter) {
  t.machine.AddFile(kDriveC, "DOS\\BRIEF", kAttrReadOnly | kAttrArchive, kEditDate, kEditTime, 9);
  // The file goes away as soon as the line starts.
  bool removed = false;
  t.machine.OnStandardOutput([&] {
    // The callback can run again on later writes of the same line, so the flag limits the removal
    // to the first.
    if (!removed) t.machine.RemoveEntry(kDriveC, "DOS\\BRIEF");
    removed = true;
  });
  WriteHitLine(t.program, "C:\\DOS\\BRIEF", "  ");
  EXPECT_EQ(t.machine.standard_output(), "C:\\DOS\\BRIEF  ra          0\r\n");
}

TEST_F(HitLineTest, EveryLineEndsAndCountsOneOutputRow) {
  // A start other than 0 shows that the counter is added to, not set.
  t.program.state.output_row_counter = 7;
  LineFor("C:\\DOS\\ONE", kAttrArchive, kEditDate, kEditTime, 1);
  LineFor("C:\\DOS\\TWO", kAttrArchive, kEditDate, kEditTime, 2);
  EXPECT_EQ(t.program.state.output_row_counter, 9);
  EXPECT_EQ(t.Lines(), (std::vector<std::string>{"C:\\DOS\\ONE  a 04/09/1991 05:00          1",
                                                 "C:\\DOS\\TWO  a 04/09/1991 05:00          2"}));
}

TEST_F(HitLineTest, DateTimeOutReplacesThePathByTheBareName) {
  t.machine.AddFile(kDriveC, "DOS\\EDIT.COM", kAttrArchive, kEditDate, kEditTime, 413);
  std::string path = "C:\\DOS\\EDIT.COM";
  // A start value that no file size can have shows that the call really sets it.
  int64_t size = -1;
  DateTimeOut(t.program, path, size);
  EXPECT_EQ(path, "EDIT.COM");
  EXPECT_EQ(size, 413);
  // DateTimeOut ends no line and writes no size; it stops after the blank behind the time.
  EXPECT_EQ(t.machine.standard_output(), "04/09/1991 05:00 ");

  path = "C:\\DOS\\NONE";
  DateTimeOut(t.program, path, size);
  EXPECT_EQ(path, "");
  EXPECT_EQ(size, 0);
  // Unchanged from the first call: a failed find writes nothing, though it empties the path and
  // resets the size.
  EXPECT_EQ(t.machine.standard_output(), "04/09/1991 05:00 ");
}

}  // namespace
}  // namespace nameseek
