#include "host_common/host_core.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/program_end.h"

namespace nameseek {
namespace {

// Standard output kept in memory, failing as it is told.
class MemoryStdout final : public HostStdout {
 public:
  void Write(std::string_view bytes) override {
    if (fail_with != Failure::kNone) failure_ = fail_with;
    if (failure_ == Failure::kNone) text += bytes;
  }
  void Flush() override {}
  void Finish() override {}
  Failure failure() const override { return failure_; }
  std::string ErrorText() const override { return "No space left on device"; }

  std::string text;
  Failure fail_with = Failure::kNone;

 private:
  Failure failure_ = Failure::kNone;
};

class NoDrives final : public DirectorySource, public DriveAnswers {
 public:
  bool ReadDirectory(int, std::string_view, DirectoryListing&) override { return false; }
  std::optional<EntryDetails> ReadDetails(int, std::string_view, std::string_view,
                                          uint8_t&) override {
    return std::nullopt;
  }
  std::optional<DriveSpace> ClassicSpace(int) override { return std::nullopt; }
  std::optional<DriveSpace> ExtendedSpace(int) override { return std::nullopt; }
  std::optional<uint16_t> DeviceAttributes(int) override { return std::nullopt; }
  std::optional<MscdexAnswer> Mscdex() override { return std::nullopt; }
};

// A host with no system beneath it: what the core sends is kept.
class BareHost final : public HostCore {
 public:
  explicit BareHost(ScreenSize size) : HostCore(""), size_(size) {
    SetStartCursor({size.rows, 1});
    UseScreenLines(size, /*rings_bell=*/false);
  }

  uint32_t TickCount() override { return 0; }
  bool StartTone() override { return false; }
  void WaitTickChanges(int) override {}
  void WaitToneEnd() override {}
  ScreenSize DisplaySize() const override { return size_; }
  void DiscardKeys() override {}
  bool BreakLatched() override { return false; }
  void ClearBreak() override {}
  void EndProcess() override { FinishOutput(); }

  MemoryStdout out;
  std::string screen_text;
  std::vector<std::string> error_lines;

 protected:
  DirectorySource& Directories() override { return drives_; }
  DriveAnswers& Drives() override { return drives_; }
  HostStdout& Stdout() override { return out; }
  void SendScreenOutput(const std::string& bytes) override { screen_text += bytes; }
  void WriteErrorLine(std::string_view line) override { error_lines.emplace_back(line); }
  // No keyboard: no key will ever come.
  bool KeyArrived() override { return true; }
  std::string NextKey() override { return {}; }

 private:
  ScreenSize size_;
  NoDrives drives_;
};

std::vector<Cell> CellsOf(std::string_view text) {
  std::vector<Cell> cells;
  for (char ch : text) cells.push_back(Cell{static_cast<char32_t>(ch), 7});
  return cells;
}

class HostCoreTest : public ::testing::Test {
 protected:
  void Put(int row, std::string_view text) { host.PutCells(row, 1, CellsOf(text)); }
  BareHost host{ScreenSize{25, 80}};
};

// Without a terminal the screen's lines go one way (standard error) and
// the stream's another: the rows the stream's lines took give no empty
// lines among the screen's.
TEST_F(HostCoreTest, RowsTheStreamTookGiveNoEmptyLines) {
  host.ClearDisplay(7);
  Put(3, "Searching for ZQ");
  host.SetCursor({4, 1});
  host.DisplayOutput("\r\n");
  host.DisplayOutput("Checking local drive C:\r\n");
  host.DisplayOutput("\r\n");
  Put(7, "Complete");
  host.SetCursor({8, 1});
  host.EndProcess();
  EXPECT_EQ(host.out.text, "\r\nChecking local drive C:\r\n\r\n");
  EXPECT_EQ(host.screen_text, "Searching for ZQ\nComplete\n");
}

// A question is out before its answer is waited for.
TEST_F(HostCoreTest, QuestionRowIsOutBeforeAKeyIsWaitedFor) {
  Put(10, "Attempt search anyway? (Y/N) ");
  host.SetCursor({10, 30});
  EXPECT_EQ(host.screen_text, "");
  host.KeyWaiting();
  EXPECT_EQ(host.screen_text, "Attempt search anyway? (Y/N)");
}

TEST_F(HostCoreTest, StandardOutputThatFailsEndsTheRun) {
  struct Case {
    HostStdout::Failure failure;
    std::vector<std::string> error_lines;
    int exit_status;
  };
  const Case cases[] = {
      // The reader has gone: the run ends quietly.
      {HostStdout::Failure::kClosedPipe, {}, 0},
      // Output was lost: said, and the exit status says so too.
      {HostStdout::Failure::kError,
       {"nameseek: standard output: No space left on device"},
       kExitFailed},
  };
  for (const Case& c : cases) {
    BareHost failing(ScreenSize{25, 80});
    failing.out.fail_with = c.failure;
    EXPECT_THROW(failing.DisplayOutput("C:\\ZQ.TXT\r\n"), ProgramEnd);
    failing.EndProcess();
    EXPECT_EQ(failing.error_lines, c.error_lines);
    EXPECT_EQ(failing.ExitStatus(0), c.exit_status);
    // The program's own status stands when standard output was fine.
    EXPECT_EQ(host.ExitStatus(3), 3);
  }
}

}  // namespace
}  // namespace nameseek
