// The host as a user meets it: the built program run in a pseudo-terminal,
// its screen read back through a terminal emulator.
#include "linux_host/linux_host.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "driver/usage_screen.h"
#include "linux_host/terminal/pty_harness_test_util.h"

namespace nameseek {
namespace {

using testing::PtyRun;
using testing::VirtualTerminal;

constexpr const char* kQuestion = "Attempt search anyway? (Y/N)";

bool KeyModeOn(const termios& t) {
  return !(t.c_lflag & ECHO) && !(t.c_lflag & ICANON) && (t.c_lflag & ISIG);
}
bool LineModeOn(const termios& t) { return (t.c_lflag & ECHO) && (t.c_lflag & ICANON); }

int FindRow(const VirtualTerminal& screen, std::string_view text) {
  for (int row = 1; row <= 25; ++row) {
    if (screen.RowText(row).find(text) != std::string::npos) return row;
  }
  return 0;
}

class LinuxHostPtyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access(NAMESEEK_BINARY, X_OK) != 0) GTEST_SKIP() << "not built: " << NAMESEEK_BINARY;
    std::string pattern = ::testing::TempDir() + "nameseek-pty-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override {
    if (!root_.empty()) std::system(("rm -rf '" + root_ + "'").c_str());
  }
  void AddFile(const std::string& name) { std::ofstream(root_ + "/" + name) << "x"; }
  // A run on the temporary directory as drive `drive` ("C" or "D:cdrom").
  std::unique_ptr<PtyRun> Run(std::vector<std::string> args, const std::string& drive = "C") {
    auto run = std::make_unique<PtyRun>(
        NAMESEEK_BINARY, args,
        std::vector<std::pair<std::string, std::string>>{{"NAMESEEK_DRIVES", drive + "=" + root_}});
    EXPECT_TRUE(run->started());
    return run;
  }
  static void ExpectNormalExit(PtyRun& run) {
    const std::optional<int> status = run.WaitForExit();
    ASSERT_TRUE(status.has_value()) << "still running";
    EXPECT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    EXPECT_TRUE(run.screen().cursor_visible());
    EXPECT_TRUE(LineModeOn(run.Modes()));
  }
  // Waits for the CD-ROM question, in the run's key mode, in yellow.
  static int WaitForQuestion(PtyRun& run) {
    EXPECT_TRUE(run.WaitFor([](const VirtualTerminal& t) { return FindRow(t, kQuestion) > 0; }));
    const int row = FindRow(run.screen(), kQuestion);
    EXPECT_TRUE(KeyModeOn(run.Modes()));
    EXPECT_FALSE(run.screen().cursor_visible());
    return row;
  }

  std::string root_;
};

TEST_F(LinuxHostPtyTest, UsageScreenStandsAtItsRowsAndColumns) {
  auto run = Run({});
  ExpectNormalExit(*run);
  const VirtualTerminal& screen = run->screen();
  EXPECT_EQ(screen.RowText(1), "");
  for (size_t i = 0; i < kUsageLines.size(); ++i) {
    EXPECT_EQ(screen.RowText(static_cast<int>(i) + 2), kUsageLines[i]) << "row " << i + 2;
  }
  EXPECT_EQ(screen.Cursor(), (CursorPos{12, 1}));
}

TEST_F(LinuxHostPtyTest, HelpShowsTheUsageScreenAndVersionItsOneLine) {
  auto help = Run({"--help"});
  ExpectNormalExit(*help);
  for (size_t i = 0; i < kUsageLines.size(); ++i) {
    EXPECT_EQ(help->screen().RowText(static_cast<int>(i) + 2), kUsageLines[i]) << "row " << i + 2;
  }
  // The version line leaves the terminal as a line does: nothing drawn,
  // nothing shown as a glyph, the cursor on the next row.
  auto version = Run({"--version"});
  ExpectNormalExit(*version);
  EXPECT_EQ(version->screen().RowText(1), "nameseek 1.3d");
  EXPECT_EQ(version->screen().RowText(2), "");
  EXPECT_EQ(version->screen().Cursor(), (CursorPos{2, 1}));
}

TEST_F(LinuxHostPtyTest, BottomRightCellIsDrawnWhereMarginsCannotBeTurnedOff) {
  // The usage screen's last row is 69 columns long: in a window of 11 rows
  // and 69 columns it ends in the bottom-right cell, on a terminal ("ansi")
  // that wraps at once and cannot turn its margins off.
  auto run = std::make_unique<PtyRun>(NAMESEEK_BINARY, std::vector<std::string>{},
                                      std::vector<std::pair<std::string, std::string>>{
                                          {"NAMESEEK_DRIVES", "C=" + root_}, {"TERM", "ansi"}},
                                      11, 69);
  ExpectNormalExit(*run);
  // Its line end has scrolled the screen twice: the owed scroll, then its own.
  EXPECT_EQ(run->screen().RowText(9), kUsageLines.back());
  EXPECT_EQ(run->screen().RowText(2), kUsageLines[2]);
}

TEST_F(LinuxHostPtyTest, CdromQuestionIsYellowAndTakesOneKey) {
  auto run = Run({"nothing"}, "D:cdrom");
  const int row = WaitForQuestion(*run);
  ASSERT_GT(row, 0);
  const int col = static_cast<int>(run->screen().RowText(row).find(kQuestion)) + 1;
  for (int c = col; c < col + 8; ++c) EXPECT_EQ(run->screen().ForegroundAt(row, c), 11) << c;
  EXPECT_EQ(run->screen().BackgroundAt(row, col), 0);
  EXPECT_EQ(run->screen().RowText(row - 1), "Searching CD-ROM drive D: will take several minutes.");
  run->Type("n");
  ExpectNormalExit(*run);
  EXPECT_EQ(run->screen().RowText(row), std::string("        ") + kQuestion + " N");
}

TEST_F(LinuxHostPtyTest, WindowResizedAtTheQuestionIsDrawnAgainWhole) {
  for (int i = 1; i <= 12; ++i) AddFile("win" + std::to_string(i) + ".txt");
  const std::string disc = root_ + "/disc";
  mkdir(disc.c_str(), 0755);
  std::ofstream(disc + "/windisc.txt") << "x";
  auto run = std::make_unique<PtyRun>(NAMESEEK_BINARY, std::vector<std::string>{"win"},
                                      std::vector<std::pair<std::string, std::string>>{
                                          {"NAMESEEK_DRIVES", "C=" + root_ + ";D:cdrom=" + disc}});
  const int row = WaitForQuestion(*run);
  ASSERT_EQ(row, 25);
  run->Resize(15, 60);
  // The rows the window keeps are drawn again, the question's on its last.
  ASSERT_TRUE(run->WaitForText(15, kQuestion));
  const VirtualTerminal& screen = run->screen();
  EXPECT_EQ(screen.RowText(14), "Searching CD-ROM drive D: will take several minutes.");
  int hits = 0;
  for (int r = 1; r <= 13; ++r) hits += screen.RowText(r).starts_with("C:\\WIN");
  EXPECT_GE(hits, 5);
  run->Type("y");
  ExpectNormalExit(*run);
  const int answered = FindRow(run->screen(), kQuestion);
  ASSERT_GT(answered, 0);
  EXPECT_EQ(run->screen().RowText(answered), std::string("        ") + kQuestion + " Y");
  EXPECT_EQ(run->screen().RowText(answered + 2), "Checking CD-ROM drive D:");
  EXPECT_TRUE(run->screen().RowText(answered + 3).starts_with("D:\\WINDISC.TXT"));
  EXPECT_GT(FindRow(run->screen(), "Complete in"), answered);
}

TEST_F(LinuxHostPtyTest, TerminalWithoutCursorAddressingShowsTheQuestionBeforeItsKey) {
  auto run =
      std::make_unique<PtyRun>(NAMESEEK_BINARY, std::vector<std::string>{"nothing"},
                               std::vector<std::pair<std::string, std::string>>{
                                   {"NAMESEEK_DRIVES", "D:cdrom=" + root_}, {"TERM", "dumb"}});
  // No key is typed until the whole question is on the terminal.
  ASSERT_TRUE(run->WaitFor([](const VirtualTerminal& t) { return FindRow(t, kQuestion) > 0; }));
  const int row = FindRow(run->screen(), kQuestion);
  EXPECT_EQ(run->screen().RowText(row - 1), "Searching CD-ROM drive D: will take several minutes.");
  EXPECT_EQ(run->screen().RowText(row - 2), "");
  EXPECT_TRUE(KeyModeOn(run->Modes()));
  run->Type("n");
  ExpectNormalExit(*run);
  // The answer completes the question's line, which is not written again.
  EXPECT_EQ(run->screen().RowText(row), std::string("        ") + kQuestion + " N");
  EXPECT_EQ(FindRow(run->screen(), kQuestion), row);
  EXPECT_GT(FindRow(run->screen(), "Complete in"), row);
}

TEST_F(LinuxHostPtyTest, CtrlCAtTheQuestionEndsAtTheNextKeyWithTheTerminalBack) {
  auto run = Run({"nothing"}, "D:cdrom");
  const int row = WaitForQuestion(*run);
  run->Type("\x03");  // Ctrl+C: the terminal's interrupt key
  run->Type("y");
  ExpectNormalExit(*run);
  // The key that ended the run was not taken as the answer.
  EXPECT_EQ(run->screen().RowText(row), std::string("        ") + kQuestion);
}

TEST_F(LinuxHostPtyTest, TerminationEndsEvenAKeyWait) {
  for (int signal : {SIGTERM, SIGHUP}) {
    auto run = Run({"nothing"}, "D:cdrom");
    WaitForQuestion(*run);
    run->Signal(signal);
    const std::optional<int> status = run->WaitForExit();
    ASSERT_TRUE(status.has_value()) << "signal " << signal;
    EXPECT_TRUE(WIFEXITED(*status)) << signal;
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    EXPECT_TRUE(LineModeOn(run->Modes()));
    EXPECT_TRUE(run->screen().cursor_visible()) << signal;
  }
}

TEST_F(LinuxHostPtyTest, CtrlCDuringAWalkEndsTheRunWithTheTerminalBack) {
  // Enough directories that the walk is still going when the key comes;
  // should it finish first, the run still has to give the terminal back.
  for (int i = 0; i < 300; ++i) {
    const std::string dir = root_ + "/d" + std::to_string(i);
    mkdir(dir.c_str(), 0755);
    for (int j = 0; j < 20; ++j) std::ofstream(dir + "/f" + std::to_string(j));
  }
  auto run = Run({"f1"});
  // The first hit lines show that the walk has begun (they push the
  // banner off the screen soon).
  ASSERT_TRUE(run->WaitFor([](const VirtualTerminal& t) { return FindRow(t, "\\F1") > 0; }));
  run->Type("\x03");
  ExpectNormalExit(*run);
}

TEST_F(LinuxHostPtyTest, FileNamesCannotSendTheTerminalSequences) {
  AddFile("a\x1b[2Jb.txt");
  AddFile(
      "c\x07"
      "d.txt");
  auto run = Run({"."});
  ExpectNormalExit(*run);
  EXPECT_GT(FindRow(run->screen(), "A←[2JB.TXT"), 0);
  EXPECT_GT(FindRow(run->screen(), "C•D.TXT"), 0);
  EXPECT_GT(FindRow(run->screen(), "Complete in"), 0);
}

}  // namespace
}  // namespace nameseek
