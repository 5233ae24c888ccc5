// What both hosts do, written once: the DOS answers that are the same on
// every host, the exit status, the policy for a standard output that
// fails, and the screen, whichever kind it is, with the bookkeeping that
// the screen as lines needs. A host derives from HostCore and supplies only
// what its system does differently: its standard output, where the
// screen's bytes and its own error lines go, its keyboard, clock and drives.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "dos_services/dos_machine.h"
#include "host_common/drive_answers.h"
#include "host_common/host_screen.h"
#include "host_common/host_stdout.h"
#include "host_common/screen_lines.h"

namespace nameseek {

// The exit status of a run that stopped on an error of its own, or whose
// standard output failed and lost output.
inline constexpr int kExitFailed = 1;

class HostCore : public DosMachine {
 public:
  // `command_tail`: the program's command tail, as the host's command line
  // gives it.
  explicit HostCore(std::string command_tail);
  // A host holds the terminal or console of the process: it is not copied.
  HostCore(const HostCore&) = delete;
  HostCore& operator=(const HostCore&) = delete;

  // The exit status of a run whose program ended with `program_status`:
  // kExitFailed when standard output could not be written (a full disk, a
  // descriptor that is not open), since the output was then lost.
  int ExitStatus(int program_status) const;

  // --- Machine ---------------------------------------------------------------
  std::string CommandTail() final { return command_tail_; }
  CursorPos StartCursor() const final { return start_cursor_; }
  // Every host has BREAK ON: a break ends the run at the next DOS call.
  bool BreakOnServiceCalls() const final { return true; }
  // Names, terminals and consoles speak UTF-8 on every host.
  TextEncoding Encoding() const final { return TextEncoding::kUtf8; }
  // A key is polled for every 10 ms.
  void Idle() final;
  // The display operations, on the host's screen. Standard output is
  // flushed first, so that what the program wrote before them comes first.
  void PutCells(int row, int col, std::span<const Cell> cells) final;
  void ScrollUp(uint8_t attr) final;
  void ClearDisplay(uint8_t attr) final;
  void SetCursor(CursorPos pos) final;
  // Called outside the run's own ends too: a failure of standard output is
  // left for the next point that acts on it.
  void HideCursor() final;
  void RestoreCursor() final;
  // The keyboard, once the stream and the screen are out: where the screen
  // is lines, the cursor's row (a question) is given out before its answer
  // is waited for.
  bool KeyWaiting() final;
  std::string TakeKey() final;

 protected:
  // DOS 7.10, with all the memory DOS can give.
  uint16_t DosVersion() final;
  uint16_t MaxMemoryParagraphs() final;
  // The drive calls, answered by the host's drives.
  std::optional<DriveSpace> ClassicDriveSpace(int drive) final;
  std::optional<DriveSpace> ExtendedDriveSpace(int drive) final;
  std::optional<uint16_t> DeviceAttributes(int drive) final;
  std::optional<MscdexAnswer> Mscdex() final;
  // The bytes of the output stream go to standard output; where the screen
  // is lines, a line that ends tells the lines which rows the stream took.
  void WriteStandardOutput(std::string_view bytes) final;

  // --- What each host supplies ----------------------------------------------
  // The host's drives.
  virtual DriveAnswers& Drives() = 0;
  // The host's standard output.
  virtual HostStdout& Stdout() = 0;
  // Sends what the screen has given out: to the terminal, or as lines to
  // standard error.
  virtual void SendScreenOutput(const std::string& bytes) = 0;
  // Writes `line`, a message of the program's own, to standard error, with
  // the host's line end.
  virtual void WriteErrorLine(std::string_view line) = 0;
  // True when a failed standard output ends the run without a message (it
  // went to a terminal that has gone away, say). A closed pipe always does.
  virtual bool StdoutEndsQuietly() const { return false; }
  // Whether a key, or the end of the keyboard's input, is waiting; true at
  // once when no key will ever come (no keyboard) or the run is to end.
  virtual bool KeyArrived() = 0;
  // The next key, waited for; the empty answer when none will come.
  virtual std::string NextKey() = 0;
  // Called with the stream's bytes before they are written, once the
  // screen has been sent: a host whose stream shares the screen's terminal
  // takes them on the screen.
  virtual void StreamTextComing(std::string_view) {}

  // --- What the core gives each host ----------------------------------------
  // Where the cursor stood when the run began (the bottom row until the
  // host finds out).
  void SetStartCursor(CursorPos at) { start_cursor_ = at; }
  // Takes `screen` as the screen.
  void UseScreen(std::unique_ptr<HostScreen> screen);
  // Takes the screen as lines of `size` as the screen (`rings_bell`: they
  // go to a terminal, which rings at a BEL).
  void UseScreenLines(ScreenSize size, bool rings_bell);
  // The screen; null until one is taken.
  HostScreen* screen() const { return screen_.get(); }

  // The process is to end with kExitFailed whatever the program's own
  // status: what it reports is short of what it was asked for.
  void FailTheRun() { exit_status_ = kExitFailed; }

  // Standard output flushed; a failure ends the run (ProgramEnd).
  void FlushStdout();
  // Ends the run once standard output has failed: nothing more is written
  // to it, and the run ends at once through its normal end, which gives
  // the terminal or console back.
  void ActOnStdoutFailure();
  // Reports a failure of standard output not yet acted on (a message and
  // kExitFailed, unless the failure ends the run quietly); true if there
  // was one.
  bool ReportStdoutFailure();
  // Sends what the screen operations have drawn.
  void FlushScreen();
  // At the end of the process: standard output finished and its failure
  // reported, the screen finished and sent.
  void FinishOutput();

 private:
  std::string command_tail_;
  CursorPos start_cursor_;
  std::unique_ptr<HostScreen> screen_;
  ScreenLines* lines_ = nullptr;
  // True when a screen operation may have drawn what FlushScreen has not
  // sent yet (the operations that flush at once leave it to their flush).
  bool screen_drawn_ = true;
  bool stdout_failure_handled_ = false;
  int exit_status_ = 0;
};

// Whatever way the process ends, `restore` gives back what the host
// changed (terminal modes, the cursor): at exit() and at std::terminate,
// as well as through the destructors. Installed once; later calls do
// nothing.
void InstallLastResorts(void (*restore)());

}  // namespace nameseek
