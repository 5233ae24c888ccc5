#include "linux_host/linux_host.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "linux_host/command_tail.h"
#include "linux_host/io/monotonic_clock.h"
#include "linux_host/io/write_all.h"
#include "linux_host/tick_clock.h"

namespace nameseek {
namespace {

// An ESC with nothing after it within this time is the Escape key.
constexpr int64_t kKeyTimeoutNs = 50'000'000;
// How long the terminal is given to answer the cursor position query.
constexpr int64_t kCursorQueryTimeoutNs = 200'000'000;
constexpr int64_t kNanosPerMilli = 1'000'000;

constexpr ScreenSize kDefaultSize{25, 80};

int MillisUntil(int64_t deadline_ns) {
  const int64_t left = deadline_ns - MonotonicNanos();
  return left <= 0 ? 0 : static_cast<int>((left + kNanosPerMilli - 1) / kNanosPerMilli);
}

// Descriptors 0 to 2 that are not open are opened on /dev/null, so that
// nothing the run opens lands on them. Returns whether standard output
// was open.
bool ReserveStandardDescriptors() {
  bool stdout_open = true;
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    if (fd == STDOUT_FILENO) stdout_open = false;
    const int null = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (null >= 0 && null != fd) {
      dup2(null, fd);
      close(null);
    }
  }
  return stdout_open;
}

// True when `fd` is the process's controlling terminal, the one /dev/tty
// opens (whose own device number is that of /dev/tty alone).
bool IsControllingTerminal(int fd) { return isatty(fd) && tcgetsid(fd) == getsid(0); }

// A signal that latched a break or asked for the end stops a wait or a
// flush that it woke.
bool StopFlushing() { return BreakLatchSet() || EndRequested(); }

// Writes `bytes` to `fd` (standard error, or a terminal that cannot place
// its cursor), as standard output is written: a full descriptor is waited
// for until a signal ends the run.
void WriteUnlessStopped(int fd, std::string_view bytes) {
  WriteAll(fd, bytes, [](void*) { return StopFlushing(); });
}

}  // namespace

LinuxHost::LinuxHost(int argc, char** argv, HostNeeds needs)
    : HostCore(CommandTailOf(argc, argv)),
      stdout_open_(ReserveStandardDescriptors()),
      signals_(TerminalHooks{Tty::RestoreFromSignal, Tty::ReenterFromSignal}),
      drives_(needs == HostNeeds::kDrivesAndTerminal ? LinuxDrives::FromEnvironment(StopFlushing)
                                                     : nullptr),
      stdout_(STDOUT_FILENO, stdout_open_ && isatty(STDOUT_FILENO), StopFlushing) {
  if (!stdout_open_) stdout_.MarkNotOpen();
  KeepBreakLatchIn(signal_state::break_latch);
  InstallLastResorts(Tty::RestoreFromSignal);
  if (needs == HostNeeds::kStandardOutput) {
    size_ = kDefaultSize;
    SetUpScreenLines(STDERR_FILENO, /*rings_bell=*/false);
  } else {
    SetUpTerminal();
  }
  watch_ = std::make_unique<StuckCallWatch>([this] { EndWhileHeld(); }, StopFlushing);
  signals_.SetBreakListener([watch = watch_.get()] { watch->Wake(); });
}

LinuxHost::~LinuxHost() { EndProcess(); }

LinuxDrives& LinuxHost::Drives() {
  if (!drives_) {
    drives_ = LinuxDrives::FromEnvironment(StopFlushing);
    if (!search_text_.empty()) drives_->ReadDetailsAheadFor(search_text_);
  }
  return *drives_;
}

void LinuxHost::HintWalk(const WalkHint& hint) {
  search_text_ = std::string(hint.search_text);
  if (drives_) drives_->ReadDetailsAheadFor(search_text_);
}

DirectorySource& LinuxHost::Directories() {
  if (!watched_) watched_ = std::make_unique<WatchedDirectories>(Drives(), *watch_);
  return *watched_;
}

void LinuxHost::SetUpScreenLines(int fd, bool rings_bell) {
  SetStartCursor({size_.rows, 1});
  UseScreenLines(size_, rings_bell);
  screen_fd_ = fd;
}

void LinuxHost::SetUpTerminal() {
  tty_ = Tty::Open();
  if (!tty_) {
    size_ = kDefaultSize;
    SetUpScreenLines(STDERR_FILENO, /*rings_bell=*/false);
    return;
  }
  control_ = LoadTerminalControl(tty_->fd());
  size_ = tty_->Size();
  if (!control_->places_cursor) {
    // A terminal that can only write lines gets the screen's lines.
    SetUpScreenLines(tty_->fd(), /*rings_bell=*/true);
    tty_->EnterKeyMode();
    return;
  }
  screen_fd_ = tty_->fd();
  auto display = std::make_unique<TerminalDisplay>(*control_, size_);
  tty_->SetRestoration(display->Restoration(), control_->hide_cursor);
  display_ = display.get();
  UseScreen(std::move(display));
  tty_->EnterKeyMode();
  SetStartCursor(QueryStartCursor());
  display_->SetStartCursor(StartCursor());
  stdout_shares_terminal_ = stdout_open_ && IsControllingTerminal(STDOUT_FILENO);
}

// Asks the terminal where its cursor stands. Keys typed meanwhile stay
// in the decoder; a terminal that does not answer in time leaves the
// cursor assumed on the bottom row (its late answer is dropped).
CursorPos LinuxHost::QueryStartCursor() {
  keys_.ExpectCursorReport();
  tty_->Write(control_->query_cursor);
  const int64_t deadline = MonotonicNanos() + kCursorQueryTimeoutNs;
  while (!tty_->gone() && !key_input_ended_ && !BreakLatched()) {
    if (auto report = keys_.TakeCursorReport()) {
      return {std::clamp(report->row, 1, size_.rows), std::clamp(report->col, 1, size_.cols)};
    }
    const int wait = MillisUntil(deadline);
    if (wait == 0) break;
    PumpKeys(wait);
  }
  return {size_.rows, 1};
}

// --- Standard output ---------------------------------------------------------------

void LinuxHost::StreamTextComing(std::string_view bytes) {
  if (!stdout_shares_terminal_) return;
  // The text lands on the window as it is now.
  FollowWindowSize();
  display_->AddStreamText(stream_filter_.Filter(bytes));
}

// Standard output was the terminal, and the terminal has gone away. The
// write can fail before the hang-up's signal has come (or been taken by
// the signal thread): a terminal that has hung up says so itself.
bool LinuxHost::LostWithTheTerminal() const {
  if (HangupReceived() && (stdout_.error() == EIO || stdout_.to_terminal())) return true;
  pollfd p{STDOUT_FILENO, 0, 0};
  return stdout_.error() == EIO && poll(&p, 1, 0) == 1 && (p.revents & POLLHUP) != 0;
}

void LinuxHost::WriteErrorLine(std::string_view line) {
  WriteUnlessStopped(STDERR_FILENO, std::string(line) + "\n");
}

// --- Clock and speaker ---------------------------------------------------------------

uint32_t LinuxHost::TickCount() { return TicksOfTimeOfDay(LocalTimeOfDayNanos()); }

bool LinuxHost::StartTone() {
  FlushStdout();
  screen()->RingBell();
  FlushScreen();
  // Only a terminal sounds the bell; the screen's lines on standard error
  // carry none.
  return tty_ != nullptr && !tty_->gone();
}

void LinuxHost::WaitTickChanges(int changes) {
  FlushStdout();
  FlushScreen();
  SleepForTickChanges(changes, StopFlushing);
}

// --- Display ---------------------------------------------------------------------------

std::optional<DisplayChange> LinuxHost::TakeDisplayChange() {
  FollowWindowSize();
  if (!display_changed_) return std::nullopt;
  display_changed_ = false;
  return DisplayChange{size_, display_->screen_cursor().value_or(CursorPos{size_.rows, 1})};
}

void LinuxHost::FollowWindowSize() {
  if (!display_ || tty_->gone()) return;
  const std::optional<ScreenSize> size = tty_->WindowSize();
  if (!size || (size->rows == size_.rows && size->cols == size_.cols)) return;
  // What was drawn for the old size goes out before the new drawing.
  stdout_.Flush();
  FlushScreen();
  display_->Resize(*size);
  size_ = *size;
  display_changed_ = true;
  FlushScreen();
}

void LinuxHost::SendScreenOutput(const std::string& bytes) {
  if (tty_ && screen_fd_ == tty_->fd()) {
    tty_->Write(bytes);
  } else {
    WriteUnlessStopped(screen_fd_, bytes);
  }
}

// --- Keyboard ----------------------------------------------------------------------------

bool LinuxHost::KeyArrived() {
  // While a question waits, a resized window is drawn again at once.
  FollowWindowSize();
  // With no terminal no key will ever come: a wait for one gives the
  // empty answer at once. A SIGTERM or SIGHUP ends even a key wait.
  if (!tty_ || EndRequested()) return true;
  PumpKeys(0);
  // A Ctrl+C typed before the keys just read is seen before they are.
  signals_.TakePending();
  CompleteStaleKeys();
  return keys_.HasKey() || key_input_ended_;
}

std::string LinuxHost::NextKey() {
  if (!tty_) return {};
  PumpKeys(0);
  signals_.TakePending();
  if (!keys_.HasKey() && keys_.HasPartial() && !key_input_ended_) {
    PumpKeys(MillisUntil(last_key_byte_ns_ + kKeyTimeoutNs));
  }
  CompleteStaleKeys();
  if (!keys_.HasKey() && keys_.HasPartial()) keys_.CompletePartial();
  return keys_.TakeKey();
}

void LinuxHost::DiscardKeys() {
  keys_.Clear();
  if (tty_) tty_->DiscardInput();
}

bool LinuxHost::BreakLatched() { return BreakLatchSet(); }

// The program clears a latched break only to end at it.
void LinuxHost::ClearBreak() {
  ClearBreakLatch();
  ended_at_break_ = true;
}

void LinuxHost::PumpKeys(int timeout_ms) {
  if (key_input_ended_) return;
  std::string bytes;
  if (!tty_->Read(bytes, timeout_ms)) key_input_ended_ = true;
  if (bytes.empty()) return;
  keys_.Feed(bytes);
  last_key_byte_ns_ = MonotonicNanos();
}

void LinuxHost::CompleteStaleKeys() {
  if (keys_.HasPartial() &&
      (key_input_ended_ || MonotonicNanos() - last_key_byte_ns_ >= kKeyTimeoutNs)) {
    keys_.CompletePartial();
  }
}

// --- The end ------------------------------------------------------------------------------

void LinuxHost::EndWhileHeld() {
  RestoreCursor();
  EndProcess();
  _exit(ExitStatus(0));
}

void LinuxHost::EndProcess() {
  if (ended_) return;
  ended_ = true;
  FinishOutput();
  if (tty_) tty_->LeaveKeyMode();
  signals_.Restore();
  // Once the terminal is given back, what the run has to say of its drives.
  if (drives_) {
    drives_->RunEnded(ended_at_break_ || EndRequested());
    for (const std::string& note : drives_->Notes()) {
      WriteAll(STDERR_FILENO, "nameseek: " + note + "\n");
    }
    if (drives_->SomeListShort()) FailTheRun();
  }
}

}  // namespace nameseek
