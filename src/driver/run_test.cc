/*
 * Runs the whole program through RunProgram, from the command tail to the end of the process, on a
 * scripted machine with a few small drives and files. Standard output, screen rows and the
 * machine's event list are compared with exact texts, so a change in the order of checks, console
 * set-up, banner, survey and search shows up here. Ends that pass through the normal end share one
 * helper for their checks; a failed start-up check bypasses that end. Tests that run the program
 * more than once build a new machine for each run.
 */
#include "driver/run.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "code_page/code_page.h"
#include "driver/driver_test_support.h"

namespace nameseek {
namespace {

using testing_support::kRemoteDevice;
using testing_support::SmallDrive;

// 9 April 1991, 5:00.
constexpr uint16_t kDate = (11 << 9) | (4 << 5) | 9;
// DOS packs the hour from bit 11 up, with minutes and two-second steps below it. In the date the
// years since 1980 start at bit 9, so 11 gives 1991, and the month starts at bit 5.
constexpr uint16_t kTime = 5 << 11;

class RunProgramTest : public ::testing::Test {
 protected:
  RunProgramTest() {
    machine.AddDrive(3, SmallDrive());
    machine.AddFile(3, "WIN.TXT", 0x20, kDate, kTime, 413);
    machine.AddDirectory(3, "DOS");
    machine.AddFile(3, "DOS\\EDIT.COM", 0x20, kDate, kTime, 413);
    machine.AddDirectory(3, "WINDOWS");
    // 0x21 is read-only plus archive, listed as "ra"; the other files have 0x20, archive alone,
    // which is listed as "a".
    machine.AddFile(3, "WINDOWS\\A.BAT", 0x21, kDate, kTime, 413);
    machine.AddDrive(4, SmallDrive(kRemoteDevice));
    machine.AddDrive(5, SmallDrive());
    machine.AddFile(5, "README", 0x20, kDate, kTime, 10);
  }

  // The program's ends all give back the cursor and end the process.
  void ExpectEndedCleanly() {
    EXPECT_FALSE(machine.cursor_hidden());
    EXPECT_TRUE(machine.process_ended());
    // The normal end leaves other events before the last one, so a single event is too few. A
    // failed ASSERT leaves this helper, which also keeps back() from being called on an empty
    // list.
    ASSERT_GE(machine.events().size(), 2u);
    EXPECT_EQ(machine.events().back(), "end-process");
  }

  TestMachine machine;
};

TEST_F(RunProgramTest, SearchesEveryDriveAndReportsTheTime) {
  machine.SetCommandTail(" win");
  EXPECT_EQ(RunProgram(machine), 0);

  // A.BAT is listed for WIN because the name of its directory contains it; DOS\EDIT.COM has it
  // nowhere in its path and is left out.
  EXPECT_EQ(machine.standard_output(),
            "\r\nChecking local drive C:\r\n"
            "C:\\WIN.TXT a 04/09/1991 05:00        413\r\n"
            "C:\\WINDOWS\\A.BAT  ra 04/09/1991 05:00        413\r\n"
            "\r\n"
            "\r\nSkipping network drive D:\r\n"
            "\r\nChecking local drive E:\r\n"
            "\r\n"
            "Complete in  0:00\r\n");
  EXPECT_EQ(machine.RowTextTrimmed(1).substr(0, 8), "nameseek");
  // 8 sectors of 512 bytes make clusters of 4,096 bytes: 1,000 clusters are 4,096,000 bytes, and
  // the 250 free ones 1,024,000.
  const char* size_line = "    4,096,000 total bytes on drive %c:        1,024,000 bytes available";
  for (char letter : {'C', 'D', 'E'}) {
    char expected[80];
    std::snprintf(expected, sizeof expected, size_line, letter);
    // One row for each drive from row 3 on: C: on 3, D: on 4, E: on 5. The remote D: has its size
    // line too, though the search skips it.
    EXPECT_EQ(machine.RowTextTrimmed(3 + letter - 'C'), expected);
  }
  EXPECT_EQ(machine.RowTextTrimmed(6), "");
  EXPECT_EQ(machine.RowTextTrimmed(7), "Searching for WIN");
  EXPECT_EQ(machine.RowTextTrimmed(8), "");
  EXPECT_EQ(machine.events().front(), "hide-cursor");
  ExpectEndedCleanly();
}

TEST_F(RunProgramTest, SecondWordWithoutColonNamesTheDrive) {
  machine.SetCommandTail(" read e");
  EXPECT_EQ(RunProgram(machine), 0);
  // Only E: is surveyed, so its one size line is followed by the empty row 4, and the announcement
  // comes two rows higher than after three size lines.
  EXPECT_EQ(machine.RowTextTrimmed(4), "");
  EXPECT_EQ(machine.RowTextTrimmed(5), "Searching E: for READ");
  EXPECT_EQ(machine.standard_output(),
            "E:\\README a 04/09/1991 05:00         10\r\n"
            "\r\n"
            "Complete in  0:00\r\n");
  ExpectEndedCleanly();
}

TEST_F(RunProgramTest, EmptyCommandLineShowsTheUsageScreen) {
  machine.SetCommandTail("  ");
  EXPECT_EQ(RunProgram(machine), 0);
  EXPECT_EQ(machine.RowTextTrimmed(2), "usage: nameseek text x:");
  // Blanks alone count as an empty command line. No search follows, so even the completion line is
  // absent, yet the normal end still runs.
  EXPECT_EQ(machine.standard_output(), "");
  ExpectEndedCleanly();
}

// Each host gives its own help on banner row 2 and its own line end to the
// version line.
TEST_F(RunProgramTest, TheBannerAndTheVersionLineTakeTheHostsTexts) {
  const struct {
    const HostTexts& texts;
    std::string_view row_two;
    std::string_view version_line;
  } hosts[] = {
      {kLinuxTexts, "see man nameseek", "nameseek 1.3d\n"},
      {kWindowsTexts, "see README.txt beside nameseek.exe", "nameseek 1.3d\r\n"},
  };
  for (const auto& host : hosts) {
    TestMachine search;
    // This machine is given no drives, so the survey ends the run on Q: soon after the banner,
    // with row 2 still on the screen.
    search.SetCommandTail(" win q:");
    EXPECT_EQ(RunProgram(search, host.texts), 0);
    EXPECT_EQ(search.RowTextTrimmed(2), std::string(25, ' ') + std::string(host.row_two));

    TestMachine version;
    version.SetCommandTail(" --version");
    EXPECT_EQ(RunProgram(version, host.texts), 0);
    EXPECT_EQ(version.standard_output(), host.version_line);
  }
}

TEST_F(RunProgramTest, UnknownNamedDriveEndsAfterTheBanner) {
  machine.SetCommandTail(" win q:");
  EXPECT_EQ(RunProgram(machine), 0);
  EXPECT_EQ(machine.RowTextTrimmed(3), "");
  EXPECT_EQ(machine.RowTextTrimmed(4), "Error accessing drive Q:");
  // The survey ends the program before RunDrives is reached, so there is no completion line
  // either.
  EXPECT_EQ(machine.standard_output(), "");
  ExpectEndedCleanly();
}

TEST_F(RunProgramTest, FailedStartUpCheckLeavesTheScreenAlone) {
  machine.SetDosVersion(1);
  machine.SetCommandTail(" win");
  // A failed check goes straight to the end of the process, without the normal end, and the exit
  // status is still 0.
  EXPECT_EQ(RunProgram(machine), 0);
  EXPECT_EQ(machine.standard_output(), "No DOS 2.0+");
  for (const std::string& event : machine.events()) {
    EXPECT_NE(event, "hide-cursor");
    EXPECT_NE(event, "clear");
  }
  EXPECT_TRUE(machine.process_ended());
}

TEST_F(RunProgramTest, BreakEndsTheRunAtTheFirstScreenWrite) {
  machine.SetCommandTail(" win");
  // Service calls are not made break points in this test, so the start-up checks pass and the
  // latched break waits for the first screen write.
  machine.PressBreak();
  EXPECT_EQ(RunProgram(machine), 0);
  EXPECT_EQ(machine.standard_output(), "");
  ExpectEndedCleanly();
}

TEST_F(RunProgramTest, BreakAtAStartUpCheckEndsThroughTheNormalEnd) {
  // With every service call a break point, a break latched before the run
  // is met at the version check, whether or not the checks would pass.
  for (uint8_t major : {5, 1}) {
    TestMachine fresh_machine;
    fresh_machine.SetDosVersion(major);
    fresh_machine.SetCommandTail(" win");
    fresh_machine.SetBreakOnServiceCalls(true);
    fresh_machine.PressBreak();
    EXPECT_EQ(RunProgram(fresh_machine), 0) << "DOS " << int{major};
    EXPECT_EQ(fresh_machine.standard_output(), "") << "DOS " << int{major};
    EXPECT_FALSE(fresh_machine.BreakLatched());
    // The exact list shows that the normal end ran and the console was never set up, as
    // "hide-cursor" is missing. The break leaves the checks before check_failed can be set, so DOS
    // 1 ends in the same way as DOS 5.
    const std::vector<std::string> end = {"discard-keys", "wait-tone-end", "restore-cursor",
                                          "end-process"};
    EXPECT_EQ(fresh_machine.events(), end) << "DOS " << int{major};
  }
}

TEST_F(RunProgramTest, AnyOtherFailureStillEndsNormallyAndIsPassedOn) {
  machine.SetCommandTail(" win");
  // This exception is not a ProgramEnd: RunToEnd must still run the normal end and then let it out
  // to the caller.
  machine.OnStandardOutput([] { throw std::runtime_error("standard output failed"); });
  EXPECT_THROW(RunProgram(machine), std::runtime_error);
  ExpectEndedCleanly();
}

// E: is the CD-ROM drive (MSCDEX's, remote to DOS): searched only after a
// Y, which may come while the question waits.
TEST_F(RunProgramTest, TheCdromDriveIsSearchedOnlyAfterAYes) {
  const struct {
    const char* key;
    std::string stream;
  } cases[] = {
      {"n", "\r\n"},
      {"y", "\r\n\r\nChecking CD-ROM drive E:\r\nE:\\README a 04/09/1991 05:00         10\r\n\r\n"},
  };
  for (const auto& c : cases) {
    TestMachine fresh_machine;
    // Drive 5 here and the 4 in the MSCDEX answer below are both E:, the one counted from 1 and
    // the other from 0.
    fresh_machine.AddDrive(5, SmallDrive(kRemoteDevice));
    fresh_machine.AddFile(5, "README", 0x20, kDate, kTime, 10);
    fresh_machine.SetMscdex(MscdexAnswer{0xFF, 1, 4});
    fresh_machine.SetCommandTail(" read");
    fresh_machine.OnIdle([&fresh_machine, &c] {
      // The key arrives only during the second idle call, so a final count of exactly 2 shows that
      // the question idles while it waits and goes on once a key is there.
      if (fresh_machine.idle_calls() == 2) fresh_machine.PushKey(c.key);
    });
    EXPECT_EQ(RunProgram(fresh_machine), 0) << c.key;
    EXPECT_EQ(fresh_machine.standard_output(), c.stream + "Complete in  0:00\r\n") << c.key;
    EXPECT_EQ(fresh_machine.idle_calls(), 2) << c.key;
    EXPECT_TRUE(fresh_machine.process_ended()) << c.key;
  }
}

// DOS writes names in code page 437: the small ä typed on the command line
// (84h) is upper-cased to the capital of the name on the disk (8Eh), and
// the name goes to the stream as its bytes.
TEST_F(RunProgramTest, OnACodePageMachineTextsAreItsBytes) {
  machine.SetEncoding(TextEncoding::kCodePage437);
  // The hex escape ends before R, which is no hex digit, so the name holds the single byte 8Eh;
  // the same goes for 84h before r in the command tail.
  machine.AddFile(3, "M\x8ERZ.TXT", 0x20, kDate, kTime, 7);
  machine.SetCommandTail(" m\x84rz c:");
  EXPECT_EQ(RunProgram(machine), 0);
  // The encoding is set through a free function and not held by this machine alone, so it is put
  // back to UTF-8 once the run is over.
  UseEncoding(TextEncoding::kUtf8);
  EXPECT_EQ(machine.standard_output(),
            "C:\\M\x8ERZ.TXT a 04/09/1991 05:00          7\r\n"
            "\r\n"
            "Complete in  0:00\r\n");
  EXPECT_EQ(machine.RowTextTrimmed(5), "Searching C: for M\x8ERZ");
  ExpectEndedCleanly();
}

TEST_F(RunProgramTest, OnAUtf8MachineTheSameByteIsNoLetter) {
  machine.AddFile(3, "M\x8ERZ.TXT", 0x20, kDate, kTime, 7);
  machine.SetCommandTail(" m\x84rz c:");
  EXPECT_EQ(RunProgram(machine), 0);
  // The byte 84h is not upper-cased and so differs from the 8Eh on the disk: no file is listed,
  // and only the closing line of the drive is left before the completion line.
  EXPECT_EQ(machine.standard_output(), "\r\nComplete in  0:00\r\n");
}

}  // namespace
}  // namespace nameseek
