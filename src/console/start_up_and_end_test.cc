/*
 * Exercises the start-up checks, the console set-up and the normal end on a TestMachine, whose DOS
 * version and memory size a test can choose and which records standard output, cursor state and an
 * ordered list of events. Tests that need a Console build it on the same machine, so that what the
 * functions do through the console can be read back from the machine.
 */
#include "console/start_up_and_end.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/keyboard.h"
#include "test_machine/test_machine.h"

namespace nameseek {
namespace {

TEST(StartUpChecksTest, VersionAndMemory) {
  struct Case {
    const char* what;
    uint8_t major;
    uint16_t paragraphs;
    bool passes;
    std::string message;
  };
  // The 6498 and 6499 rows sit on either side of kRequiredParagraphs: the check refuses a block
  // smaller than that, so exactly 6499 passes.
  const Case cases[] = {
      {"DOS 1", 1, 0xA000, false, "No DOS 2.0+"},
      {"DOS 1 with too little memory: the version first", 1, 100, false, "No DOS 2.0+"},
      {"one paragraph short", 2, 6498, false, "Program too big"},
      {"just enough", 2, 6499, true, ""},
      {"DOS 5, 640 KiB", 5, 0xA000, true, ""},
  };
  for (const Case& c : cases) {
    TestMachine machine(ScreenSize{25, 80}, CursorPos{12, 30});
    machine.SetDosVersion(c.major);
    machine.SetMaxMemoryParagraphs(c.paragraphs);
    const Cell before = machine.CellAt(12, 30);

    EXPECT_EQ(PassStartUpChecks(machine), c.passes) << c.what;
    EXPECT_EQ(machine.standard_output(), c.message) << c.what;
    // The screen is untouched either way.
    EXPECT_EQ(machine.display_cursor(), (CursorPos{12, 30})) << c.what;
    EXPECT_FALSE(machine.cursor_hidden()) << c.what;
    EXPECT_EQ(machine.CellAt(12, 30), before) << c.what;
    for (const std::string& e : machine.events()) EXPECT_EQ(e, "stdout") << c.what;
  }
}

TEST(StartUpChecksTest, KeepsTheProgramsRegBlockAtZero) {
  TestMachine machine;
  Console console(machine);
  // Version 1 takes the path that also prints, which sets AX, DS and DX; had the checks worked on
  // the console's block, the comparison below would show it.
  machine.SetDosVersion(1);
  EXPECT_FALSE(PassStartUpChecks(machine));
  EXPECT_EQ(console.regs, Regs{});
}

TEST(SetUpConsoleTest, HidesTheCursor) {
  TestMachine machine;
  Console console(machine);
  SetUpConsole(console);
  EXPECT_TRUE(machine.cursor_hidden());
}

TEST(NormalEndTest, ToneEndsBeforeTheCursorIsRestoredAndTheProcessEnds) {
  TestMachine machine;
  Console console(machine);
  SetUpConsole(console);
  console.out.Open("cons:", 1);
  console.out.Write("last line");
  console.out.EndLine();
  console.screen.Write("kept");
  Beep(machine);

  NormalEnd(console);

  const std::vector<std::string> expected = {"hide-cursor",    "stdout",     "stdout",
                                             "tone",           "wait-ticks", "wait-tone-end",
                                             "restore-cursor", "end-process"};
  // Compared whole, so an extra, missing or moved event fails the test.
  EXPECT_EQ(machine.events(), expected);
  EXPECT_EQ(machine.standard_output(), "last line\r\n");  // nothing written at the end
  EXPECT_FALSE(console.out.is_open());
  EXPECT_FALSE(machine.cursor_hidden());
  EXPECT_TRUE(machine.process_ended());
  EXPECT_EQ(machine.RowTextTrimmed(1), "kept");
}

}  // namespace
}  // namespace nameseek
