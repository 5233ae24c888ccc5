/*
 * Runs the whole drive loop on a scripted machine and checks what it leaves on the two outputs:
 * the announcement and the CD-ROM question on the screen, the drive lines and the completion line
 * on standard output. The fixture stands in for the steps that come before the loop, and the tests
 * add drives, flags, a drive name or keys ahead of the run. RunDrives does not return, so its end
 * is caught as ProgramEnd, and the state and the machine are looked at afterwards.
 */
#include "driver/run_loop.h"

#include <gtest/gtest.h>

#include <vector>

#include "driver/driver_test_support.h"
#include "machine/drive_number.h"
#include "test_machine/case_name_test_util.h"

namespace nameseek {
namespace {

using testing_support::kLocalDevice;
using testing_support::kRemoteDevice;
using testing_support::ProgramTest;
using testing_support::SmallDrive;

// The report is the last step of the loop, and no test here moves the clock, so the time is 0:00.
constexpr const char* kCompletion = "Complete in  0:00\r\n";

// The state after a banner with no size lines: the cursor at row 3 and
// the output stream open.
class RunLoopTest : public ProgramTest {
 protected:
  RunLoopTest() {
    console.out.Open("cons:", 1);
    screen.Position(3, 1);
    state.search_text = "NOMATCH";
  }

  // The loop needs both: the flag makes it visit the drive, and the drive on the machine answers
  // whether it is remote.
  void AddFlaggedDrive(int drive, uint16_t device_attributes) {
    machine.AddDrive(drive, SmallDrive(device_attributes));
    state.drive_table[drive] = 1;
  }

  void Name(char letter) {
    state.drive_letter_text = std::string(1, letter);
    // DriveIsNamed looks only at whether this is above 0, so the letter alone would not name a
    // drive.
    state.colon_position = 6;
  }

  // Runs the loop to its end; the output row counter as it was set before
  // the first drive is 5 (the announcement's two rows follow row 3).
  void Run() { EXPECT_THROW(RunDrives(program), ProgramEnd); }
};

struct FlaggedDrive {
  int drive;
  uint16_t device_attributes;
};

struct LoopCase {
  const char* name;
  std::vector<FlaggedDrive> drives;
  const char* stream;  // before the completion line
  // With no drive named, a searched drive adds 3: an empty line, the "Checking" line and the
  // closing empty line. A named drive adds only the closing line, a skipped network drive only its
  // "Skipping" line. The line end written first for a remote drive is not counted.
  int counted = 0;     // lines added to the output row counter
  bool walked = false;
  char named = 0;  // 0: no drive named
  std::optional<MscdexAnswer> mscdex = std::nullopt;
  std::vector<std::string> keys = {};
  int questions = 0;  // beeps before a question
};

class RunLoopCaseTest : public RunLoopTest, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(RunLoopCaseTest, WritesTheLinesOfItsCase) {
  const LoopCase& c = GetParam();
  for (const FlaggedDrive& d : c.drives) AddFlaggedDrive(d.drive, d.device_attributes);
  if (c.named) Name(c.named);
  machine.SetMscdex(c.mscdex);
  // Queued before the run, because the question takes its answer inside Run.
  for (const std::string& key : c.keys) machine.PushKey(key);

  Run();

  EXPECT_EQ(machine.standard_output(), std::string(c.stream) + kCompletion);
  EXPECT_EQ(state.output_row_counter, 5 + c.counted);
  EXPECT_EQ(machine.beeps(), c.questions);
  // NOMATCH lists no file even when a drive is walked, so the directory reads have to tell whether
  // the walk took place.
  EXPECT_EQ(machine.directory_reads() > 0, c.walked);
}

// The last number counts from A: as 0, so 3 is D: here, while the drive table counts from 1 and
// has D: at 4.
const MscdexAnswer kCdromD{0xFF, 1, 3};
// The state holds one CD-ROM drive name, so of D: and E: only D: is asked about, and a remote E:
// is skipped as a network drive.
const MscdexAnswer kTwoCdromsFromD{0xFF, 2, 3};

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, RunLoopCaseTest,
    ::testing::Values(
        LoopCase{.name = "LocalAllDrives", .drives = {{3, kLocalDevice}},
                 .stream = "\r\nChecking local drive C:\r\n\r\n", .counted = 3, .walked = true},
        LoopCase{.name = "LocalNamed", .drives = {{3, kLocalDevice}},
                 .stream = "\r\n", .counted = 1, .walked = true, .named = 'C'},
        LoopCase{.name = "RemoteNamed", .drives = {{5, kRemoteDevice}},
                 .stream = "\r\n\r\n", .counted = 1, .walked = true, .named = 'E'},
        LoopCase{.name = "CdromNamedWithoutQuestion", .drives = {{4, kRemoteDevice}},
                 .stream = "\r\n\r\n", .counted = 1, .walked = true, .named = 'D',
                 .mscdex = kCdromD},
        LoopCase{.name = "CdromAnsweredYes", .drives = {{4, kRemoteDevice}},
                 .stream = "\r\n\r\nChecking CD-ROM drive D:\r\n\r\n", .counted = 3,
                 .walked = true, .mscdex = kCdromD, .keys = {"Y"}, .questions = 1},
        LoopCase{.name = "CdromAnsweredNo", .drives = {{4, kRemoteDevice}},
                 .stream = "\r\n", .mscdex = kCdromD, .keys = {"N"}, .questions = 1},
        LoopCase{.name = "Network", .drives = {{5, kRemoteDevice}},
                 .stream = "\r\nSkipping network drive E:\r\n", .counted = 1,
                 .mscdex = kCdromD},
        LoopCase{.name = "NetworkWithoutMscdex", .drives = {{4, kRemoteDevice}},
                 .stream = "\r\nSkipping network drive D:\r\n", .counted = 1},
        LoopCase{.name = "LocalCdromIsALocalDrive", .drives = {{4, kLocalDevice}},
                 .stream = "\r\nChecking local drive D:\r\n\r\n", .counted = 3, .walked = true,
                 .mscdex = kCdromD},
        LoopCase{.name = "SecondCdromIsANetworkDrive",
                 .drives = {{4, kRemoteDevice}, {5, kRemoteDevice}},
                 .stream = "\r\n\r\nSkipping network drive E:\r\n", .counted = 1,
                 .mscdex = kTwoCdromsFromD, .keys = {"N"}, .questions = 1},
        LoopCase{.name = "DrivesInOrderAfterAGap",
                 .drives = {{3, kLocalDevice}, {5, kRemoteDevice}, {26, kLocalDevice}},
                 .stream = "\r\nChecking local drive C:\r\n\r\n"
                           "\r\nSkipping network drive E:\r\n"
                           "\r\nChecking local drive Z:\r\n\r\n",
                 .counted = 7, .walked = true},
        LoopCase{.name = "NoFlaggedDrive", .drives = {}, .stream = ""}),
    [](const ::testing::TestParamInfo<LoopCase>& case_info) { return std::string(case_info.param.name); });
// clang-format on

TEST_F(RunLoopTest, AnnouncesTheSearchBelowAnEmptyRow) {
  Run();
  EXPECT_EQ(machine.RowTextTrimmed(3), "");
  EXPECT_EQ(machine.RowTextTrimmed(4), "Searching for NOMATCH");
  // The completion line goes to the stream, so the cursor stays where the announcement left it.
  EXPECT_EQ(screen.cursor(), (CursorPos{5, 1}));
  EXPECT_EQ(machine.standard_output(), kCompletion);
}

TEST_F(RunLoopTest, NamedDriveIsTheOnlyOneSearched) {
  // These two flags must be gone after the run: naming a drive clears the table before its own
  // flag is set.
  AddFlaggedDrive(3, kLocalDevice);
  AddFlaggedDrive(4, kLocalDevice);
  // Put on the machine without a flag, so that the flag found at the end can only come from the
  // announcement.
  machine.AddDrive(5, SmallDrive());
  Name('E');
  Run();
  EXPECT_EQ(machine.RowTextTrimmed(4), "Searching E: for NOMATCH");
  for (int drive = 0; drive <= kLastDrive; ++drive) {
    EXPECT_EQ(state.drive_table[drive], drive == 5 ? 1 : 0) << drive;
  }
  EXPECT_EQ(state.current_drive, "E:");
  EXPECT_EQ(machine.standard_output(), std::string("\r\n") + kCompletion);
}

// If the loop began at drive 3, the flag of A: would be set but never read.
TEST_F(RunLoopTest, NamedDriveBelowCIsSearched) {
  machine.AddDrive(1, SmallDrive());
  Name('A');
  Run();
  EXPECT_EQ(state.current_drive, "A:");
  EXPECT_GT(machine.directory_reads(), 0);
}

// CdromInfo runs whether or not a drive is named, although the search of a local C: makes no use
// of its result.
TEST_F(RunLoopTest, FindsTheCdromDriveEvenWhenADriveIsNamed) {
  machine.SetMscdex(MscdexAnswer{0xFF, 1, 4});
  AddFlaggedDrive(3, kLocalDevice);
  Name('C');
  Run();
  EXPECT_EQ(state.cdrom_drive_name, "E:");
}

struct KeyCase {
  std::string key;
  bool searched;
  std::string echo;
};

class CdromAnswerTest : public RunLoopTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(CdromAnswerTest, OnlyYSearchesAndTheKeyIsEchoedUpperCased) {
  const KeyCase& c = GetParam();
  AddFlaggedDrive(4, kRemoteDevice);
  machine.SetMscdex(MscdexAnswer{0xFF, 1, 3});
  machine.PushKey(c.key);
  Run();
  // The line end ahead of the question is written before the key is known, so a refusal leaves it
  // on the stream too.
  const std::string searched = c.searched ? "\r\nChecking CD-ROM drive D:\r\n\r\n" : "";
  EXPECT_EQ(machine.standard_output(), "\r\n" + searched + kCompletion);
  // The announcement left the cursor on row 5, and the text of the question begins one row lower.
  EXPECT_EQ(machine.RowTextTrimmed(6), "Searching CD-ROM drive D: will take several minutes.");
  EXPECT_EQ(machine.RowTextTrimmed(7), "        Attempt search anyway? (Y/N) " + c.echo);
  EXPECT_EQ(screen.cursor(), (CursorPos{8, 1}));
  EXPECT_EQ(screen.attribute(), 0x07);
}

// Enter, Escape, a two-byte key and a letter beyond ASCII all count as a no. The explicit length 2
// keeps the key that starts with a zero byte whole; built from the bare literal, the string would
// end at that byte and be empty.
INSTANTIATE_TEST_SUITE_P(
    Keys, CdromAnswerTest,
    ::testing::Values(KeyCase{"Y", true, "Y"}, KeyCase{"y", true, "Y"}, KeyCase{"N", false, "N"},
                      KeyCase{"\r", false, "\r"}, KeyCase{"\x1b", false, "\x1b"},
                      KeyCase{std::string("\0;", 2), false, std::string("\0;", 2)},
                      KeyCase{"\u00E4", false, "\u00C4"}),
    [](const ::testing::TestParamInfo<KeyCase>& case_info) {
      // Google Test takes only letters, digits and underscores in a test name, so keys such as
      // "\r" cannot be used as they are.
      return "Key" + testing_support::CaseName(case_info.param.key);
    });

}  // namespace
}  // namespace nameseek
