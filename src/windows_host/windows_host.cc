#include "windows_host/windows_host.h"

#include <atomic>

#include "host_common/walk_threads.h"
#include "machine/drive_number.h"
#include "windows_host/command_tail.h"
#include "windows_host/io/utf16.h"
#include "windows_host/tick_clock.h"

namespace nameseek {
namespace {

constexpr ScreenSize kDefaultSize{25, 80};

// The beep: about 800 Hz for about a quarter of a second.
constexpr DWORD kToneHz = 800;
constexpr DWORD kToneMs = 250;

// No "insert a disk" or "drive not ready" dialog, ever: the call that met
// the missing medium fails instead.
constexpr UINT kNoErrorDialogs = SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX;

// Writes `text` (UTF-8) to standard error: as UTF-16 on the console, as
// its bytes elsewhere.
void WriteToStandardError(std::string_view text) {
  HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  if (error == nullptr || error == INVALID_HANDLE_VALUE || text.empty()) return;
  DWORD mode = 0;
  DWORD written = 0;
  if (GetFileType(error) == FILE_TYPE_CHAR && GetConsoleMode(error, &mode)) {
    const std::wstring wide = Utf16Of(text);
    WriteConsoleW(error, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return;
  }
  while (!text.empty()) {
    if (!WriteFile(error, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
        written == 0) {
      return;
    }
    text.remove_prefix(written);
  }
}

// Lines ended by "\n" as Windows text lines, ended by CR LF.
std::string WithCrLf(std::string_view lines) {
  std::string out;
  out.reserve(lines.size() + lines.size() / 16);
  for (char c : lines) {
    if (c == '\n') out.push_back('\r');
    out.push_back(c);
  }
  return out;
}

// A signal that latched a break or asked for the end stops a wait.
bool StopWaiting() { return BreakLatchSet() || EndRequested(); }

// What the run changed on the console, for the last resorts: the console
// keeps the cursor's shape and the input mode after the process has gone.
struct ConsoleRestoration {
  HANDLE output = nullptr;
  CONSOLE_CURSOR_INFO shape{};
  HANDLE input = nullptr;
  DWORD input_mode = 0;
};
ConsoleRestoration g_restoration;

void RestoreConsoleLastResort() {
  if (g_restoration.output != nullptr)
    SetConsoleCursorInfo(g_restoration.output, &g_restoration.shape);
  if (g_restoration.input != nullptr) SetConsoleMode(g_restoration.input, g_restoration.input_mode);
}

// A fault ends the process with the fault's code as its status, as
// Windows ends it: a debugger that Windows (or Wine) would start instead
// could leave the status at 0, a fault taken for a good run.
LONG WINAPI RestoreAtFault(EXCEPTION_POINTERS* fault) {
  RestoreConsoleLastResort();
  const DWORD code = fault->ExceptionRecord->ExceptionCode;
  char line[96];
  const int n = wsprintfA(line, "nameseek: fault %08lX at %p\r\n", code,
                          fault->ExceptionRecord->ExceptionAddress);
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), line, static_cast<DWORD>(n), &written, nullptr);
  TerminateProcess(GetCurrentProcess(), code);
  return EXCEPTION_CONTINUE_SEARCH;
}

// Whatever way the process ends, the console is given back: at a fault
// nothing handles too.
void InstallConsoleLastResorts() {
  InstallLastResorts(RestoreConsoleLastResort);
  SetUnhandledExceptionFilter(RestoreAtFault);
}

// A write to standard output that nobody reads (a full pipe) holds the
// run's thread inside WriteFile, where no break is looked at and which
// Wine cannot cancel. After a break, once the run's thread has stayed in
// one write that long, the break's handler ends the run in its place: the
// console given back, status 0, as the break's normal end. The stream has
// been given whole lines only, so it ends on a whole line.
constexpr DWORD kHeldGraceMs = 500;
constexpr DWORD kHeldPollMs = 20;
std::atomic<const StdoutStream*> g_run_stdout{nullptr};
// Set when the run acts on the break: its end may still be held.
std::atomic<bool> g_ending_on_break{false};

void EndIfHeldInWrite() {
  uint32_t seen = 0;
  DWORD held_for = 0;
  while (BreakLatchSet() || g_ending_on_break) {
    const StdoutStream* stream = g_run_stdout.load();
    if (stream == nullptr) return;  // the run has ended
    const uint32_t writes = stream->writes();
    if (writes % 2 == 1 && writes == seen) {
      held_for += kHeldPollMs;
      if (held_for >= kHeldGraceMs) {
        RestoreConsoleLastResort();
        TerminateProcess(GetCurrentProcess(), 0);
      }
    } else {
      seen = writes;
      held_for = 0;
    }
    Sleep(kHeldPollMs);
  }
}

}  // namespace

WindowsHost::WindowsHost()
    : HostCore(CommandTailOf(GetCommandLineW())),
      start_error_mode_(SetErrorMode(kNoErrorDialogs)),
      stdout_(GetStdHandle(STD_OUTPUT_HANDLE)) {
  const WalkThreads walk = ThreadsOfTheWalk();
  drives_.SetReadAheadThreads(walk.threads, walk.more_when_slow);
  g_ending_on_break = false;
  g_run_stdout = &stdout_;
  SetBreakListener(EndIfHeldInWrite);
  std::unique_ptr<ConsoleScreen> console = ConsoleScreen::Open();
  if (!console) {
    size_ = kDefaultSize;
    SetStartCursor({size_.rows, 1});
    UseScreenLines(size_, /*rings_bell=*/false);
    return;
  }
  console_ = console.get();
  UseScreen(std::move(console));
  size_ = console_->Size();
  SetStartCursor(console_->StartCursor());
  keyboard_ = ConsoleKeyboard::Open();
  if (const CONSOLE_CURSOR_INFO* shape = console_->start_shape()) {
    g_restoration.output = console_->handle();
    g_restoration.shape = *shape;
  }
  if (keyboard_) {
    g_restoration.input = keyboard_->handle();
    g_restoration.input_mode = keyboard_->start_mode();
  }
  InstallConsoleLastResorts();
}

WindowsHost::~WindowsHost() { EndProcess(); }

// --- DOS hooks -----------------------------------------------------------------

int WindowsHost::CurrentDrive() {
  wchar_t dir[MAX_PATH];
  const DWORD n = GetCurrentDirectoryW(MAX_PATH, dir);
  if (n >= 2 && n < MAX_PATH && dir[1] == L':' && dir[0] < 0x80) {
    if (const int drive = DriveNumberOfLetter(static_cast<char>(dir[0]))) return drive;
  }
  return kDriveC;  // a network path (\\server\share) has no drive letter
}

// --- Standard output ---------------------------------------------------------------

void WindowsHost::WriteErrorLine(std::string_view line) {
  WriteToStandardError(std::string(line) + "\r\n");
}

// --- Clock and speaker ---------------------------------------------------------------

uint32_t WindowsHost::TickCount() { return TickCountNow(); }

bool WindowsHost::StartTone() {
  FlushStdout();
  FlushScreen();
  // As on a terminal, only a run with someone at the console hears it.
  if (!console_) return false;
  WaitToneEnd();
  tone_ = std::thread([] { Beep(kToneHz, kToneMs); });
  return true;
}

void WindowsHost::WaitToneEnd() {
  if (tone_.joinable()) tone_.join();
}

void WindowsHost::WaitTickChanges(int changes) {
  FlushStdout();
  FlushScreen();
  SleepForTickChanges(changes, StopWaiting);
}

// --- Display ---------------------------------------------------------------------------

void WindowsHost::SendScreenOutput(const std::string& bytes) {
  WriteToStandardError(WithCrLf(bytes));
}

// --- Keyboard ----------------------------------------------------------------------------

bool WindowsHost::KeyArrived() {
  // With no console no key will ever come: a wait for one gives the empty
  // answer at once. A closing console ends even a key wait.
  if (!keyboard_ || EndRequested()) return true;
  return keyboard_->KeyWaiting();
}

std::string WindowsHost::NextKey() {
  if (!keyboard_) return {};
  return keyboard_->TakeKey();
}

void WindowsHost::DiscardKeys() {
  if (keyboard_) keyboard_->Discard();
}

bool WindowsHost::BreakLatched() { return BreakLatchSet(); }

void WindowsHost::ClearBreak() {
  // The break is acted on: the run ends, on the last whole line.
  g_ending_on_break = true;
  ClearBreakLatch();
  stdout_.DropUnendedLine();
}

// --- The end ------------------------------------------------------------------------------

void WindowsHost::EndProcess() {
  if (ended_) return;
  ended_ = true;
  WaitToneEnd();
  FinishOutput();
  SetBreakListener(nullptr);
  g_run_stdout = nullptr;
  // The program's end shows the cursor again; an end that never reached
  // it (an error of the run's own) does so here.
  if (console_) console_->ShowCursor();
  if (keyboard_) keyboard_->Restore();
  g_restoration = {};
  SetErrorMode(start_error_mode_);
  break_.Restore();
}

}  // namespace nameseek
