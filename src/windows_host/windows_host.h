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

#include "host_common/host_core.h"
#include "windows_host/console/console_break.h"
#include "windows_host/console/console_keys.h"
#include "windows_host/console/console_screen.h"
#include "windows_host/files/windows_drives.h"
#include "windows_host/stdout_stream.h"

namespace nameseek {

class WindowsHost final : public HostCore {
 public:
  // Takes the command line and sets up the console for the run: no
  // dialog for a missing medium, the control handler, the keyboard's
  // input mode, the cursor's shape kept to be given back.
  WindowsHost();
  // Gives everything back if EndProcess was not called.
  ~WindowsHost() override;

  // --- Machine: what the Windows host does its own way --------------------
  // The clock is the local time of day; the tone is the speaker's Beep,
  // sounded on a thread of its own while the run goes on.
  uint32_t TickCount() override;
  bool StartTone() override;
  void WaitTickChanges(int changes) override;
  void WaitToneEnd() override;
  ScreenSize DisplaySize() const override { return size_; }
  void DiscardKeys() override;
  // Ctrl+C and Ctrl+Break latch the break; closing the console asks for
  // the end.
  bool BreakLatched() override;
  void ClearBreak() override;
  // The console's cursor shape and input mode, the error mode and the
  // control handler are given back.
  void EndProcess() override;

 protected:
  DriveAnswers& Drives() override { return drives_; }
  DirectorySource& Directories() override { return drives_; }
  int CurrentDrive() override;
  HostStdout& Stdout() override { return stdout_; }
  // The screen's lines, when there is no console, to standard error (the
  // console gives out nothing: it is written at once).
  void SendScreenOutput(const std::string& bytes) override;
  void WriteErrorLine(std::string_view line) override;
  // The keys are the console's key events.
  bool KeyArrived() override;
  std::string NextKey() override;

 private:
  UINT start_error_mode_;
  WindowsDrives drives_;
  ConsoleBreak break_;
  StdoutStream stdout_;
  // The screen, when it is the console; without one the screen is lines.
  ConsoleScreen* console_ = nullptr;
  std::unique_ptr<ConsoleKeyboard> keyboard_;
  std::thread tone_;
  ScreenSize size_;
  bool ended_ = false;
};

}  // namespace nameseek
