/*
 * Carries the program's calls to the host's drives, standard output, screen and keyboard. Stream
 * text and drawing keep their order because each side flushes the other before it adds its own
 * bytes. Drawing gathers in `screen_` until FlushScreen takes it and sends it on. A stdout failure
 * met while writing ends the program through ActOnStdoutFailure, whereas FinishOutput only reports
 * it.
 */
#include "host_common/host_core.h"

#include <chrono>
#include <cstdlib>
#include <exception>
#include <thread>
#include <utility>

#include "machine/program_end.h"

namespace nameseek {
namespace {

// DOS 7.10, as function 30h gives it: major in AL, minor in AH.
constexpr uint16_t kDosVersion = 0x0A07;
constexpr uint16_t kMemoryParagraphs = 0xFFFF;

// The restoring function of the last resorts.
void (*g_last_restore)() = nullptr;

void RestoreAtExit() {
  if (g_last_restore) g_last_restore();
}

}  // namespace

HostCore::HostCore(std::string command_tail) : command_tail_(std::move(command_tail)) {}

int HostCore::ExitStatus(int program_status) const {
  // A status set by the host, such as kExitFailed after lost output, outranks the program's own.
  return exit_status_ != 0 ? exit_status_ : program_status;
}

uint16_t HostCore::DosVersion() { return kDosVersion; }
uint16_t HostCore::MaxMemoryParagraphs() { return kMemoryParagraphs; }

std::optional<DriveSpace> HostCore::ClassicDriveSpace(int drive) {
  return Drives().ClassicSpace(drive);
}
std::optional<DriveSpace> HostCore::ExtendedDriveSpace(int drive) {
  return Drives().ExtendedSpace(drive);
}
std::optional<uint16_t> HostCore::DeviceAttributes(int drive) {
  return Drives().DeviceAttributes(drive);
}
std::optional<MscdexAnswer> HostCore::Mscdex() { return Drives().Mscdex(); }

// --- Standard output -----------------------------------------------------------

void HostCore::WriteStandardOutput(std::string_view bytes) {
  // Where the stream and the screen share a terminal, the screen's bytes
  // go first, as they came first.
  if (screen_drawn_) FlushScreen();
  StreamTextComing(bytes);
  if (lines_ && bytes.ends_with("\r\n")) lines_->StreamLineEnded();
  Stdout().Write(bytes);
  ActOnStdoutFailure();
}

void HostCore::FlushStdout() {
  Stdout().Flush();
  ActOnStdoutFailure();
}

void HostCore::ActOnStdoutFailure() {
  if (ReportStdoutFailure()) EndProgram();
}

bool HostCore::ReportStdoutFailure() {
  const HostStdout::Failure failure = Stdout().failure();
  if (failure == HostStdout::Failure::kNone || stdout_failure_handled_) return false;
  // Marks the failure as handled, so that a later write or FinishOutput neither prints it nor ends
  // the program again.
  stdout_failure_handled_ = true;
  if (failure == HostStdout::Failure::kError && !StdoutEndsQuietly()) {
    // A closed pipe ends the run quietly; any other failure lost output.
    FlushScreen();
    WriteErrorLine("nameseek: standard output: " + Stdout().ErrorText());
    exit_status_ = kExitFailed;
  }
  return true;
}

// --- Screen ----------------------------------------------------------------------

void HostCore::UseScreen(std::unique_ptr<HostScreen> screen) {
  screen_ = std::move(screen);
  // `lines_` may point into the screen just replaced, so it must not outlive it.
  lines_ = nullptr;
}

void HostCore::UseScreenLines(ScreenSize size, bool rings_bell) {
  auto lines = std::make_unique<ScreenLines>(size, rings_bell);
  ScreenLines* kept = lines.get();
  UseScreen(std::move(lines));
  // Set last, because UseScreen clears it. `screen_` owns the object and this pointer only borrows
  // it.
  lines_ = kept;
}

void HostCore::PutCells(int row, int col, std::span<const Cell> cells) {
  FlushStdout();
  screen_drawn_ = true;
  screen_->PutCells(row, col, cells);
}

void HostCore::ScrollUp(uint8_t attr) {
  FlushStdout();
  screen_drawn_ = true;
  screen_->ScrollUp(attr);
  // Other screens keep the scroll until a later flush, such as the one in SetCursor.
  if (screen_->SendsScrollAndClearAtOnce()) FlushScreen();
}

void HostCore::ClearDisplay(uint8_t attr) {
  FlushStdout();
  screen_drawn_ = true;
  screen_->Clear(attr);
  if (screen_->SendsScrollAndClearAtOnce()) FlushScreen();
}

void HostCore::SetCursor(CursorPos pos) {
  FlushStdout();
  screen_->SetCursor(pos);
  FlushScreen();
}

void HostCore::Idle() { std::this_thread::sleep_for(std::chrono::milliseconds(10)); }

void HostCore::HideCursor() {
  // Flushed without acting on a failure, unlike in SetCursor, so a failed stdout does not end the
  // program from here or from RestoreCursor.
  Stdout().Flush();
  screen_->HideCursor();
  FlushScreen();
}

void HostCore::RestoreCursor() {
  Stdout().Flush();
  screen_->ShowCursor();
  FlushScreen();
}

void HostCore::FlushScreen() {
  // Reset even when nothing is sent, so stream text flushes the screen again only after new
  // drawing.
  screen_drawn_ = false;
  if (!screen_) return;
  const std::string bytes = screen_->TakeOutput();
  if (!bytes.empty()) SendScreenOutput(bytes);
}

// --- Keyboard --------------------------------------------------------------------

bool HostCore::KeyWaiting() {
  // Both outputs go out before the key is looked for, so a prompt is sent before its answer is
  // awaited.
  FlushStdout();
  if (lines_) lines_->ShowCursorRow();
  FlushScreen();
  return KeyArrived();
}

std::string HostCore::TakeKey() {
  FlushStdout();
  FlushScreen();
  return NextKey();
}

void HostCore::FinishOutput() {
  // Finishing can still bring out a failure, so ExitStatus is to be read after this. The screen
  // comes last, behind any error line.
  Stdout().Finish();
  ReportStdoutFailure();
  if (screen_) screen_->Finish();
  FlushScreen();
}

// --- The last resorts ------------------------------------------------------------

void InstallLastResorts(void (*restore)()) {
  // Once a restore function is set, later calls change nothing, and the hooks below are not
  // installed twice.
  if (g_last_restore) return;
  g_last_restore = restore;
  std::atexit(RestoreAtExit);
  static std::terminate_handler previous = std::get_terminate();
  std::set_terminate([] {
    // std::terminate does not run the atexit functions, so the restore is called here as well. The
    // abort covers a previous handler that is null or returns, since a terminate handler must not
    // return.
    RestoreAtExit();
    if (previous) previous();
    std::abort();
  });
}

}  // namespace nameseek
