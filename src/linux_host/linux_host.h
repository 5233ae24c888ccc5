// The Linux host: nameseek's machine on Linux. DOS and MSCDEX come from
// the shared DOS layer over the host's drives; the screen and keyboard are
// the controlling terminal (or, without one, the screen's lines go to
// standard error); the output stream is standard output; the clock is the
// local time of day; Ctrl+C, SIGTERM and SIGHUP are the break key.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "host_common/host_core.h"
#include "host_common/key_decoder.h"
#include "host_common/screen_lines.h"
#include "host_common/terminal_text.h"
#include "linux_host/drives/linux_drives.h"
#include "linux_host/files/stuck_call_watch.h"
#include "linux_host/stdout_writer.h"
#include "linux_host/terminal/signals.h"
#include "linux_host/terminal/terminal_control.h"
#include "linux_host/terminal/terminal_display.h"
#include "linux_host/terminal/tty.h"

namespace nameseek {

// What a run takes of the host: a search its drives and its terminal; the
// usage screen the terminal alone; the version line only standard output.
enum class HostNeeds { kDrivesAndTerminal, kTerminal, kStandardOutput };

class LinuxHost final : public HostCore {
 public:
  // Installs the signal handlers, reads the drives when `needs` names them
  // (throws DriveMapError for a malformed NAMESEEK_DRIVES before anything
  // else is taken) and sets up the terminal for the run when `needs` names
  // it. Drives not read at the start are read when first asked for.
  LinuxHost(int argc, char** argv, HostNeeds needs = HostNeeds::kDrivesAndTerminal);
  // Gives everything back if EndProcess was not called.
  ~LinuxHost() override;

  // --- Machine: what the Linux host does its own way ----------------------
  // The clock is the local time of day; the tone is the terminal's bell,
  // which is over as soon as it is rung.
  uint32_t TickCount() override;
  bool StartTone() override;
  void WaitTickChanges(int changes) override;
  void WaitToneEnd() override {}
  ScreenSize DisplaySize() const override { return size_; }
  // A resized window is drawn again at once, whole, and its size given to
  // the screen at the screen's next operation.
  std::optional<DisplayChange> TakeDisplayChange() override;
  void DiscardKeys() override;
  // Ctrl+C, SIGTERM and SIGHUP latch the break.
  bool BreakLatched() override;
  void ClearBreak() override;
  // The terminal's modes and the signal handlers are given back.
  void EndProcess() override;
  // The drives' read-ahead and reader processes read the details of the
  // files whose paths hold the search text, as the walk will ask for them.
  void HintWalk(const WalkHint& hint) override;

 protected:
  // The drives, read when first asked for if they were not at the start.
  LinuxDrives& Drives() override;
  DirectorySource& Directories() override;
  HostStdout& Stdout() override { return stdout_; }
  // To the terminal, or to standard error.
  void SendScreenOutput(const std::string& bytes) override;
  void WriteErrorLine(std::string_view line) override;
  bool StdoutEndsQuietly() const override { return LostWithTheTerminal(); }
  // Standard output's text on a terminal it shares with the screen is
  // taken into the terminal display, which draws over it.
  void StreamTextComing(std::string_view bytes) override;
  // The keys are the terminal's bytes, decoded; while a key is waited for
  // a resized window is drawn again, and an escape sequence cut short is
  // taken as it stands once the key time-out has passed.
  bool KeyArrived() override;
  std::string NextKey() override;

 private:
  void SetUpTerminal();
  void SetUpScreenLines(int fd, bool rings_bell);
  // Takes a new size of the terminal's window: the window is drawn again
  // for it.
  void FollowWindowSize();
  // Ends the run from the watch's thread, while the run's thread is held
  // inside a call to a file system that does not answer: the normal end's
  // steps, then the process ends with the run's status.
  [[noreturn]] void EndWhileHeld();
  CursorPos QueryStartCursor();

  // Standard output was the terminal, and the terminal has gone away: the
  // run ends quietly.
  bool LostWithTheTerminal() const;
  // Reads what the terminal has sent into the key decoder.
  void PumpKeys(int timeout_ms);
  // An ESC or other cut sequence that has waited out the key time-out is
  // taken as it stands.
  void CompleteStaleKeys();

  bool stdout_open_;
  // Before the drives: a drive that is slow to answer while the map is
  // made must not keep Ctrl+C from ending the run through its normal end.
  RunSignals signals_;
  std::unique_ptr<LinuxDrives> drives_;
  // The walk's search text, from its hint; handed to the drives when they
  // are read after it.
  std::string search_text_;
  StdoutWriter stdout_;
  std::unique_ptr<Tty> tty_;
  std::unique_ptr<TerminalControl> control_;
  // Where what the screen gives out goes: the terminal, or standard error.
  int screen_fd_ = 2;
  // The screen again, when it is the terminal display: the display follows
  // the window's size and what standard output writes on it.
  TerminalDisplay* display_ = nullptr;
  // Standard output is the terminal the screen is drawn on: its text is
  // part of what the window shows.
  bool stdout_shares_terminal_ = false;
  TerminalTextFilter stream_filter_;
  bool display_changed_ = false;
  KeyDecoder keys_;
  int64_t last_key_byte_ns_ = 0;
  bool key_input_ended_ = false;
  ScreenSize size_;
  bool ended_ = false;
  // The program ended at a break (Ctrl+C).
  bool ended_at_break_ = false;
  // Last, so that the watch stops first of all.
  std::unique_ptr<StuckCallWatch> watch_;
  std::unique_ptr<WatchedDirectories> watched_;
};

}  // namespace nameseek
