// The Windows host: nameseek's machine on the Windows console. DOS and
// MSCDEX come from the shared DOS layer over the machine's drive letters;
// the screen and keyboard are the console (or, without one, the screen's
// lines go to standard error); the output stream is standard output; the
// clock is the local time of day; Ctrl+C and Ctrl+Break are the break key.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>

#include "dos_services/dos_machine.h"
#include "host_common/screen_lines.h"
#include "windows_host/console/console_break.h"
#include "windows_host/console/console_keys.h"
#include "windows_host/console/console_screen.h"
#include "windows_host/files/windows_drives.h"
#include "windows_host/stdout_stream.h"

namespace nameseek {

class WindowsHost final : public DosMachine {
 public:
  // Takes the command line and sets up the console for the run: no
  // dialog for a missing medium, the control handler, the keyboard's
  // input mode, the cursor's shape kept to be given back.
  WindowsHost();
  // Gives everything back if EndProcess was not called.
  ~WindowsHost() override;
  WindowsHost(const WindowsHost&) = delete;
  WindowsHost& operator=(const WindowsHost&) = delete;

  // The exit status of a run whose program ended with `program_status`:
  // 1 when standard output could not be written (a full disk, a handle
  // that is not open), since the output was then lost.
  int ExitStatus(int program_status) const;

  // --- Machine ---------------------------------------------------------------
  std::string CommandTail() override { return command_tail_; }
  bool BreakOnServiceCalls() const override { return true; }
  uint32_t TickCount() override;
  bool StartTone() override;
  void WaitTickChanges(int changes) override;
  void WaitToneEnd() override;
  ScreenSize DisplaySize() const override { return size_; }
  CursorPos StartCursor() const override { return start_cursor_; }
  void PutCells(int row, int col, std::span<const Cell> cells) override;
  void ScrollUp(uint8_t attr) override;
  void ClearDisplay(uint8_t attr) override;
  void SetCursor(CursorPos pos) override;
  void HideCursor() override;
  void RestoreCursor() override;
  bool KeyWaiting() override;
  std::string TakeKey() override;
  void DiscardKeys() override;
  bool BreakLatched() override;
  void ClearBreak() override;
  void EndProcess() override;

 protected:
  std::optional<DriveSpace> ClassicDriveSpace(int drive) override;
  std::optional<DriveSpace> ExtendedDriveSpace(int drive) override;
  std::optional<uint16_t> DeviceAttributes(int drive) override;
  std::optional<MscdexAnswer> Mscdex() override;
  uint16_t DosVersion() override;
  uint16_t MaxMemoryParagraphs() override;
  DirectorySource& Directories() override { return drives_; }
  void WriteStandardOutput(std::string_view bytes) override;
  int CurrentDrive() override;

 private:
  // Standard output flushed; a failure ends the run (ProgramEnd).
  void FlushStdout();
  void ActOnStdoutFailure();
  // Reports a failure of standard output not yet acted on; true if there
  // was one.
  bool ReportStdoutFailure();
  // Sends the screen's lines, when there is no console, to standard error.
  void FlushLines();

  UINT start_error_mode_;
  WindowsDrives drives_;
  std::string command_tail_;
  ConsoleBreak break_;
  StdoutStream stdout_;
  // One of the two: the screen on the console, or the screen as lines.
  std::unique_ptr<ConsoleScreen> screen_;
  std::unique_ptr<ScreenLines> lines_;
  std::unique_ptr<ConsoleKeyboard> keyboard_;
  std::thread tone_;
  ScreenSize size_;
  CursorPos start_cursor_;
  bool stdout_failure_handled_ = false;
  int exit_status_ = 0;
  bool ended_ = false;
};

}  // namespace nameseek
