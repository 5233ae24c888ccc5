#include "windows_host/console/console_break.h"

#include <windows.h>

#include <atomic>

namespace nameseek {
namespace {

// The handler runs on a thread of its own, which the console starts.
std::atomic<bool> g_break_latch{false};
std::atomic<bool> g_end_requested{false};
std::atomic<bool> g_run_ended{false};
std::atomic<void (*)()> g_break_listener{nullptr};

// Windows ends the process when a close handler returns, and at the
// latest after five seconds; the run is given most of them to end.
constexpr DWORD kCloseGraceMs = 4000;
constexpr DWORD kClosePollMs = 20;

BOOL WINAPI OnControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      g_break_latch = true;
      if (void (*listener)() = g_break_listener.load()) listener();
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      g_end_requested = true;
      g_break_latch = true;
      for (DWORD waited = 0; waited < kCloseGraceMs && !g_run_ended; waited += kClosePollMs) {
        Sleep(kClosePollMs);
      }
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

ConsoleBreak::ConsoleBreak() {
  g_run_ended = false;
  installed_ = SetConsoleCtrlHandler(OnControl, TRUE) != 0;
}

ConsoleBreak::~ConsoleBreak() { Restore(); }

void ConsoleBreak::Restore() {
  g_run_ended = true;
  if (!installed_) return;
  installed_ = false;
  SetConsoleCtrlHandler(OnControl, FALSE);
}

void SetBreakListener(void (*listener)()) { g_break_listener = listener; }

bool BreakLatchSet() { return g_break_latch; }
void ClearBreakLatch() { g_break_latch = false; }
void LatchBreak() { g_break_latch = true; }
bool EndRequested() { return g_end_requested; }

}  // namespace nameseek
