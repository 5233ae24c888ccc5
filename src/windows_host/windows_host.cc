#include "windows_host/windows_host.h"

#include <cstdlib>
#include <cwctype>
#include <exception>

#include "machine/drive_number.h"
#include "machine/end_program.h"
#include "windows_host/command_tail.h"
#include "windows_host/io/utf16.h"
#include "windows_host/tick_clock.h"

namespace nameseek {
namespace {

// DOS 7.10, as function 30h gives it: major in AL, minor in AH.
constexpr uint16_t kDosVersion = 0x0A07;
constexpr uint16_t kMemoryParagraphs = 0xFFFF;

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

// Windows' own words for `error`, without the line end it ends them with.
std::string MessageOf(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring words = n > 0 ? std::wstring(text, n) : std::wstring();
  if (text != nullptr) LocalFree(text);
  while (!words.empty() && (std::iswspace(words.back()) || words.back() == L'.')) words.pop_back();
  if (words.empty()) return "error " + std::to_string(error);
  return Utf8Of(words);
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
bool StopWaiting() { return nameseek::BreakLatched() || nameseek::EndRequested(); }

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

LONG WINAPI RestoreAtFault(EXCEPTION_POINTERS*) {
  RestoreConsoleLastResort();
  return EXCEPTION_CONTINUE_SEARCH;
}

// Whatever way the process ends, the console is given back: at
// std::terminate and at a fault nothing handles as well as through the
// destructors.
void InstallLastResorts() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  SetUnhandledExceptionFilter(RestoreAtFault);
  static std::terminate_handler previous = std::get_terminate();
  std::set_terminate([] {
    RestoreConsoleLastResort();
    if (previous) previous();
    std::abort();
  });
}

}  // namespace

WindowsHost::WindowsHost()
    : start_error_mode_(SetErrorMode(kNoErrorDialogs)),
      command_tail_(CommandTailOf(GetCommandLineW())),
      stdout_(GetStdHandle(STD_OUTPUT_HANDLE)),
      screen_(ConsoleScreen::Open()) {
  if (screen_) {
    size_ = screen_->Size();
    start_cursor_ = screen_->StartCursor();
    keyboard_ = ConsoleKeyboard::Open();
    if (const CONSOLE_CURSOR_INFO* shape = screen_->start_shape()) {
      g_restoration.output = screen_->handle();
      g_restoration.shape = *shape;
    }
    if (keyboard_) {
      g_restoration.input = keyboard_->handle();
      g_restoration.input_mode = keyboard_->start_mode();
    }
    InstallLastResorts();
  } else {
    size_ = kDefaultSize;
    start_cursor_ = {size_.rows, 1};
    lines_ = std::make_unique<ScreenLines>(size_);
  }
}

WindowsHost::~WindowsHost() { EndProcess(); }

int WindowsHost::ExitStatus(int program_status) const {
  return exit_status_ != 0 ? exit_status_ : program_status;
}

// --- DOS hooks -----------------------------------------------------------------

std::optional<DriveSpace> WindowsHost::ClassicDriveSpace(int drive) {
  return drives_.ClassicSpace(drive);
}
std::optional<DriveSpace> WindowsHost::ExtendedDriveSpace(int drive) {
  return drives_.ExtendedSpace(drive);
}
std::optional<uint16_t> WindowsHost::DeviceAttributes(int drive) {
  return drives_.DeviceAttributes(drive);
}
std::optional<MscdexAnswer> WindowsHost::Mscdex() { return drives_.Mscdex(); }
uint16_t WindowsHost::DosVersion() { return kDosVersion; }
uint16_t WindowsHost::MaxMemoryParagraphs() { return kMemoryParagraphs; }

int WindowsHost::CurrentDrive() {
  wchar_t dir[MAX_PATH];
  const DWORD n = GetCurrentDirectoryW(MAX_PATH, dir);
  if (n >= 2 && n < MAX_PATH && dir[1] == L':' && dir[0] < 0x80) {
    if (const int drive = DriveNumberOfLetter(static_cast<char>(dir[0]))) return drive;
  }
  return kDriveC;  // a network path (\\server\share) has no drive letter
}

// --- Standard output ---------------------------------------------------------------

void WindowsHost::WriteStandardOutput(std::string_view bytes) {
  stdout_.Write(bytes);
  ActOnStdoutFailure();
}

void WindowsHost::FlushStdout() {
  stdout_.Flush();
  ActOnStdoutFailure();
}

void WindowsHost::ActOnStdoutFailure() {
  // Nothing more is written to standard output, and the run ends at once
  // through its normal end, which gives the console back.
  if (ReportStdoutFailure()) EndProgram();
}

bool WindowsHost::ReportStdoutFailure() {
  if (stdout_.failure() == StdoutStream::Failure::kNone || stdout_failure_handled_) return false;
  stdout_failure_handled_ = true;
  if (stdout_.failure() == StdoutStream::Failure::kError) {
    // A closed pipe ends the run quietly; any other failure lost output.
    FlushLines();
    WriteToStandardError("nameseek: standard output: " + MessageOf(stdout_.error()) + "\r\n");
    exit_status_ = 1;
  }
  return true;
}

// --- Clock and speaker ---------------------------------------------------------------

uint32_t WindowsHost::TickCount() { return TickCountNow(); }

bool WindowsHost::StartTone() {
  FlushStdout();
  FlushLines();
  // As on a terminal, only a run with someone at the console hears it.
  if (!screen_) return false;
  WaitToneEnd();
  tone_ = std::thread([] { Beep(kToneHz, kToneMs); });
  return true;
}

void WindowsHost::WaitToneEnd() {
  if (tone_.joinable()) tone_.join();
}

void WindowsHost::WaitTickChanges(int changes) {
  FlushStdout();
  FlushLines();
  SleepForTickChanges(changes, StopWaiting);
}

// --- Display ---------------------------------------------------------------------------

void WindowsHost::PutCells(int row, int col, std::span<const Cell> cells) {
  FlushStdout();
  if (screen_) {
    screen_->PutCells(row, col, cells);
  } else {
    lines_->PutCells(row, col, cells);
  }
}

void WindowsHost::ScrollUp(uint8_t attr) {
  FlushStdout();
  if (screen_) {
    screen_->ScrollUp(attr);
  } else {
    lines_->ScrollUp();
    FlushLines();
  }
}

void WindowsHost::ClearDisplay(uint8_t attr) {
  FlushStdout();
  if (screen_) {
    screen_->Clear(attr);
  } else {
    lines_->Clear();
    FlushLines();
  }
}

void WindowsHost::SetCursor(CursorPos pos) {
  FlushStdout();
  if (screen_) {
    screen_->SetCursor(pos);
  } else {
    lines_->SetCursor(pos);
    FlushLines();
  }
}

void WindowsHost::HideCursor() {
  // Called outside the run's own ends too: a failure of standard output
  // is left for the next point that acts on it.
  stdout_.Flush();
  if (screen_) screen_->HideCursor();
}

void WindowsHost::RestoreCursor() {
  stdout_.Flush();
  if (screen_) screen_->RestoreCursor();
}

void WindowsHost::FlushLines() {
  if (!lines_) return;
  const std::string text = lines_->TakeLines();
  if (!text.empty()) WriteToStandardError(WithCrLf(text));
}

// --- Keyboard ----------------------------------------------------------------------------

bool WindowsHost::KeyWaiting() {
  FlushStdout();
  FlushLines();
  // With no console no key will ever come: a wait for one gives the empty
  // answer at once. A closing console ends even a key wait.
  if (!keyboard_ || EndRequested()) return true;
  return keyboard_->KeyWaiting();
}

std::string WindowsHost::TakeKey() {
  FlushStdout();
  FlushLines();
  if (!keyboard_) return {};
  return keyboard_->TakeKey();
}

void WindowsHost::DiscardKeys() {
  if (keyboard_) keyboard_->Discard();
}

bool WindowsHost::BreakLatched() { return nameseek::BreakLatched(); }

void WindowsHost::ClearBreak() { nameseek::ClearBreak(); }

// --- The end ------------------------------------------------------------------------------

void WindowsHost::EndProcess() {
  if (ended_) return;
  ended_ = true;
  WaitToneEnd();
  stdout_.Finish();
  ReportStdoutFailure();
  if (lines_) lines_->Finish();
  FlushLines();
  // The program's end shows the cursor again; an end that never reached
  // it (an error of the run's own) does so here.
  if (screen_) screen_->RestoreCursor();
  if (keyboard_) keyboard_->Restore();
  g_restoration = {};
  SetErrorMode(start_error_mode_);
  break_.Restore();
}

}  // namespace nameseek
