#include "linux_host/terminal/tty.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "linux_host/io/write_all.h"
#include "linux_host/terminal/signals.h"

namespace nameseek {
namespace {

constexpr ScreenSize kDefaultSize{25, 80};
// The most cells a window is believed to have: some four times what an 8K
// display shows in the smallest font anyone reads (2,000 by 500). A larger
// size is a stray setting (`stty rows 65535 cols 65535`), whose picture
// alone would take gigabytes: the terminal is taken for one that does not
// say its size.
constexpr long kMostCells = 2048L * 2048L;

// What a signal handler needs to give the terminal back, or take it
// again: plain data, written before `active` is set.
struct EmergencyState {
  volatile sig_atomic_t active = 0;
  int fd = -1;
  termios saved{};
  termios run{};
  char restore[256] = {};
  size_t restore_length = 0;
  char reenter[256] = {};
  size_t reenter_length = 0;
};
EmergencyState g_emergency;

// What the process may do on its terminal `fd` to give it back. In the
// foreground: set the modes and write the restoring bytes. In the
// background (continued there after Ctrl+Z, whose stop gave the terminal
// back already, or after SIGSTOP, whose shell set its own modes since)
// setting the modes would stop the process once more: they stay as the
// shell has them, and the bytes go out only where a job in the background
// may write (no `stty tostop`). Async-signal-safe.
struct GivingBack {
  bool modes;
  bool bytes;
};
GivingBack WhatMayBeGivenBack(int fd) {
  if (tcgetpgrp(fd) == getpgrp()) return {true, true};
  termios now{};
  return {false, tcgetattr(fd, &now) == 0 && (now.c_lflag & TOSTOP) == 0};
}

size_t CopyBounded(char* to, size_t room, std::string_view from) {
  const size_t n = std::min(room, from.size());
  std::memcpy(to, from.data(), n);
  return n;
}

}  // namespace

std::unique_ptr<Tty> Tty::Open() {
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  // A run started in the background (`nameseek x > list.txt &`) leaves
  // the terminal to the job in the foreground: setting its modes would
  // stop the run at once, before it had listed anything.
  if (!isatty(fd) || tcgetpgrp(fd) != getpgrp()) {
    close(fd);
    return nullptr;
  }
  return std::make_unique<Tty>(fd);
}

Tty::Tty(int fd) : fd_(fd) {}

Tty::~Tty() {
  LeaveKeyMode();
  close(fd_);
}

ScreenSize Tty::Size() const { return WindowSize().value_or(kDefaultSize); }

std::optional<ScreenSize> Tty::WindowSize() const {
  winsize ws{};
  if (ioctl(fd_, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return std::nullopt;
  if (long{ws.ws_row} * long{ws.ws_col} > kMostCells) return std::nullopt;
  return ScreenSize{ws.ws_row, ws.ws_col};
}

void Tty::EnterKeyMode() {
  if (in_key_mode_ || tcgetattr(fd_, &saved_) != 0) return;
  run_ = saved_;
  run_.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
  run_.c_lflag |= ISIG;
  run_.c_cc[VMIN] = 1;
  run_.c_cc[VTIME] = 0;
  g_emergency.active = 0;
  g_emergency.fd = fd_;
  g_emergency.saved = saved_;
  g_emergency.run = run_;
  // TCSANOW keeps the keys typed ahead.
  if (tcsetattr(fd_, TCSANOW, &run_) != 0) return;
  in_key_mode_ = true;
  g_emergency.active = 1;
}

void Tty::SetRestoration(std::string_view restore, std::string_view reenter) {
  restoration_ = restore;
  const sig_atomic_t was_active = g_emergency.active;
  g_emergency.active = 0;
  g_emergency.restore_length =
      CopyBounded(g_emergency.restore, sizeof g_emergency.restore, restore);
  g_emergency.reenter_length =
      CopyBounded(g_emergency.reenter, sizeof g_emergency.reenter, reenter);
  g_emergency.active = was_active;
}

void Tty::LeaveKeyMode() {
  if (!in_key_mode_) return;
  g_emergency.active = 0;
  const GivingBack may = WhatMayBeGivenBack(fd_);
  if (may.bytes) Write(restoration_);
  if (may.modes) tcsetattr(fd_, TCSANOW, &saved_);
  in_key_mode_ = false;
}

void Tty::Write(std::string_view bytes) {
  if (gone_ || bytes.empty()) return;
  // A terminal that has gone or is going is written only as far as it takes
  // bytes at once: a hang-up stops a write that cannot go on.
  if (HangupReceived()) fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
  const WriteOutcome outcome = WriteAll(fd_, bytes, [](void*) { return HangupReceived(); });
  if (outcome.written < bytes.size()) gone_ = true;
}

bool Tty::Read(std::string& out, int timeout_ms) {
  pollfd p{fd_, POLLIN, 0};
  const int ready = poll(&p, 1, timeout_ms);
  if (ready < 0) return errno == EINTR;
  if (ready == 0) return true;
  if (!(p.revents & POLLIN)) return false;  // hung up, or an error
  char buffer[4096];
  const ssize_t n = read(fd_, buffer, sizeof buffer);
  if (n > 0) {
    out.append(buffer, static_cast<size_t>(n));
    return true;
  }
  return n < 0 && (errno == EINTR || errno == EAGAIN);
}

void Tty::DiscardInput() { tcflush(fd_, TCIFLUSH); }

void Tty::RestoreFromSignal() {
  if (!g_emergency.active) return;
  const int saved_errno = errno;
  const GivingBack may = WhatMayBeGivenBack(g_emergency.fd);
  if (may.bytes) {
    WriteAll(g_emergency.fd, std::string_view(g_emergency.restore, g_emergency.restore_length));
  }
  if (may.modes) tcsetattr(g_emergency.fd, TCSANOW, &g_emergency.saved);
  errno = saved_errno;
}

void Tty::ReenterFromSignal() {
  if (!g_emergency.active) return;
  const int saved_errno = errno;
  // Taken again only in the foreground: from the background, setting the
  // modes would stop the process once more.
  if (tcgetpgrp(g_emergency.fd) == getpgrp()) {
    tcsetattr(g_emergency.fd, TCSANOW, &g_emergency.run);
    WriteAll(g_emergency.fd, std::string_view(g_emergency.reenter, g_emergency.reenter_length));
  }
  errno = saved_errno;
}

}  // namespace nameseek
