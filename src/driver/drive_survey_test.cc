/*
 * Runs the survey on scripted drives and compares whole screen rows, the cursor, the drive table
 * and standard output. The fixture brings the screen to the point where the survey starts; the
 * error test builds its own machine for each letter, since each one ends the run. The last tests
 * write a size line directly, to pin its width and its behaviour on a narrow screen.
 */
#include "driver/drive_survey.h"

#include <gtest/gtest.h>

#include "driver/banner.h"
#include "driver/driver_test_support.h"
#include "machine/drive_number.h"

namespace nameseek {
namespace {

using testing_support::ProgramTest;

// A drive without the extended answer, so its size must come from the 16-bit cluster counts.
TestDrive ClassicOnly(uint16_t sectors_per_cluster, uint16_t total_clusters,
                      uint16_t free_clusters) {
  TestDrive d = MakeDrive(sectors_per_cluster, total_clusters, free_clusters);
  d.extended.reset();
  return d;
}

// Sizes are sectors per cluster times 512 times clusters: for C:, 8 * 512 * 1000 = 4,096,000 in
// total, and with 250 free clusters 1,024,000.
constexpr const char* kLineC =
    "    4,096,000 total bytes on drive C:        1,024,000 bytes available";
constexpr const char* kLineD =
    "2,147,450,880 total bytes on drive D:    1,073,741,824 bytes available";
constexpr const char* kLineF =
    "   16,777,216 total bytes on drive F:                0 bytes available";

// The banner is up and the cursor on row 3 when the survey starts.
class DriveSurveyTest : public ProgramTest {
 protected:
  // A: and B: are there to show that the full survey skips them, and number 5 is left out so that
  // the survey has a gap to pass.
  DriveSurveyTest() {
    machine.AddDrive(1, MakeDrive(1, 720, 100));
    machine.AddDrive(2, MakeDrive(1, 720, 100));
    machine.AddDrive(3, MakeDrive(8, 1000, 250));
    machine.AddDrive(4, ClassicOnly(64, 0xFFFF, 0x8000));
    machine.AddDrive(6, ClassicOnly(1, 0x8000, 0));
    ShowBanner(program);
  }

  // Position 6 is what a three-letter search text with a drive gives. The survey itself looks only
  // at whether the letter text is empty.
  void Name(const std::string& letter) {
    state.drive_letter_text = letter;
    state.colon_position = 6;
  }
};

TEST_F(DriveSurveyTest, ListsAndFlagsEveryDriveThatAnswersFromCOn) {
  SurveyDrives(program);
  EXPECT_EQ(machine.RowTextTrimmed(3), kLineC);
  EXPECT_EQ(machine.RowTextTrimmed(4), kLineD);
  EXPECT_EQ(machine.RowTextTrimmed(5), kLineF);
  EXPECT_EQ(machine.RowTextTrimmed(6), "");
  EXPECT_EQ(screen.cursor(), (CursorPos{6, 1}));
  for (int drive = 0; drive <= kLastDrive; ++drive) {
    const bool listed = drive == 3 || drive == 4 || drive == 6;
    EXPECT_EQ(state.drive_table[drive], listed ? 1 : 0) << drive;
  }
  EXPECT_EQ(machine.standard_output(), "");
}

// The table stays all zero: the flag for a named drive is set later, when the search is announced.
TEST_F(DriveSurveyTest, NamedDriveGetsExactlyOneLineAndNoFlag) {
  Name("D");
  SurveyDrives(program);
  EXPECT_EQ(machine.RowTextTrimmed(3), kLineD);
  EXPECT_EQ(machine.RowTextTrimmed(4), "");
  EXPECT_EQ(screen.cursor(), (CursorPos{4, 1}));
  for (int slot : state.drive_table) EXPECT_EQ(slot, 0);
}

TEST_F(DriveSurveyTest, NamedAOrBIsSurveyedWhenTheMachineHasIt) {
  Name("A");
  SurveyDrives(program);
  EXPECT_EQ(machine.RowTextTrimmed(3),
            "      368,640 total bytes on drive A:           51,200 bytes available");
}

TEST_F(DriveSurveyTest, NamedDriveThatCannotBeAccessedEndsWithTheScreenMessage) {
  // G: answers but has no bytes; "@" would be the current drive C:, which
  // exists.
  for (const std::string letter : {"Q", "G", "[", "5", "@", "\u00C4", "\t"}) {
    TestMachine m;
    Program p(m);
    SetStartUpState(p.state, 0);
    m.AddDrive(3, MakeDrive(8, 1000, 250));
    m.AddDrive(7, MakeDrive(8, 0, 0));
    ShowBanner(p);
    p.state.drive_letter_text = letter;
    p.state.colon_position = 6;
    EXPECT_THROW(SurveyDrives(p), ProgramEnd) << letter;
    // The error text starts with a line end, so row 3, where the cursor stood, stays blank.
    EXPECT_EQ(m.RowTextTrimmed(3), "") << letter;
    EXPECT_EQ(m.RowTextTrimmed(4), "Error accessing drive " + letter + ":");
    EXPECT_EQ(p.console.screen.cursor(), (CursorPos{5, 1})) << letter;
    EXPECT_EQ(m.standard_output(), "") << letter;
    EXPECT_EQ(m.beeps(), 0) << letter;
  }
}

// The two answers differ on purpose: the 16-bit counts would give 2,147,450,880 bytes, the
// extended one gives 8 * 512 * 268,435,456. Both numbers are wider than 13 characters, so each is
// written in full behind a "%" and the line grows past 70.
TEST_F(DriveSurveyTest, LargeDriveShowsItsTrueSizeWithTheOverflowMarker) {
  TestDrive big = MakeDrive(64, 0xFFFF, 0xFFFF);
  big.extended = DriveSpace{8, 512, 100'000'000, 268'435'456};
  machine.AddDrive(5, big);
  Name("E");
  SurveyDrives(program);
  EXPECT_EQ(machine.RowTextTrimmed(3),
            "%1,099,511,627,776 total bytes on drive E:    %409,600,000,000 bytes available");
}

class SizeLineTest : public ProgramTest {
 protected:
  // Forty columns, too few for a size line of 70 characters.
  SizeLineTest() : ProgramTest({25, 40}) {}
};

TEST(SizeLineLayoutTest, HasSeventyCharacters) {
  TestMachine machine;
  Screen screen(machine);
  WriteSizeLine(screen, 2'147'450'880, 3, 123'456'789);
  const std::string line = "2,147,450,880 total bytes on drive C:      123,456,789 bytes available";
  ASSERT_EQ(line.size(), 70u);
  EXPECT_EQ(machine.RowText(1), line + std::string(10, ' '));
  EXPECT_EQ(screen.cursor(), (CursorPos{2, 1}));
}

// The pieces up to the colon take 37 columns. The four blanks would need 41, so they move to the
// next row as a whole, and the free bytes follow them there.
TEST_F(SizeLineTest, EachPieceKeepsTheFitRuleOnANarrowScreen) {
  WriteSizeLine(screen, 4'096'000, 3, 1'024'000);
  EXPECT_EQ(machine.RowTextTrimmed(1), "    4,096,000 total bytes on drive C:");
  EXPECT_EQ(machine.RowTextTrimmed(2), "        1,024,000 bytes available");
  EXPECT_EQ(screen.cursor(), (CursorPos{3, 1}));
}

}  // namespace
}  // namespace nameseek
