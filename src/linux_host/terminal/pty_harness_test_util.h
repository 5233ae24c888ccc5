// Test helpers: a virtual terminal (libvterm) that reads the bytes drawn
// on it, and a run of a program in a pseudo-terminal whose screen the
// virtual terminal shows.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "code_page/code_page.h"
#include "machine/cell.h"

namespace nameseek::testing {

// A terminal emulator's screen, fed with bytes; rows and columns counted
// from 1.
class VirtualTerminal {
 public:
  VirtualTerminal(int rows, int cols) : vt_(vterm_new(rows, cols)) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    callbacks_.settermprop = &VirtualTerminal::OnTermProp;
    callbacks_.bell = &VirtualTerminal::OnBell;
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
    vterm_screen_reset(screen_, 1);
  }
  ~VirtualTerminal() { vterm_free(vt_); }
  VirtualTerminal(const VirtualTerminal&) = delete;
  VirtualTerminal& operator=(const VirtualTerminal&) = delete;

  void Feed(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }
  // Takes a new size and, as some terminals do, keeps nothing of what it
  // showed: what it shows afterwards is what the program draws again.
  void Resize(int rows, int cols) {
    vterm_set_size(vt_, rows, cols);
    vterm_screen_reset(screen_, 1);
  }
  // What the terminal answers (to a cursor position query, say).
  std::string TakeAnswer() {
    std::string out;
    char buffer[256];
    while (size_t n = vterm_output_read(vt_, buffer, sizeof buffer)) out.append(buffer, n);
    return out;
  }

  VTermScreenCell CellAt(int row, int col) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &cell);
    return cell;
  }
  // The character of a cell (a blank for an empty one).
  char32_t CharAt(int row, int col) const {
    const char32_t ch = CellAt(row, col).chars[0];
    return ch == 0 ? U' ' : ch;
  }
  // The row as UTF-8, trailing blanks removed; the right half of a wide
  // character is left out.
  std::string RowText(int row) const {
    int rows = 0, cols = 0;
    vterm_get_size(vt_, &rows, &cols);
    std::string out;
    for (int col = 1; col <= cols; ++col) {
      const VTermScreenCell cell = CellAt(row, col);
      if (cell.chars[0] == 0xFFFFFFFF) continue;
      AppendUtf8(out, cell.chars[0] == 0 ? U' ' : cell.chars[0]);
      if (cell.width == 2) ++col;
    }
    out.erase(out.find_last_not_of(' ') + 1);
    return out;
  }
  // The palette index of a cell's foreground or background; nothing for
  // the terminal's default colour.
  std::optional<int> ForegroundAt(int row, int col) const { return IndexOf(CellAt(row, col).fg); }
  std::optional<int> BackgroundAt(int row, int col) const { return IndexOf(CellAt(row, col).bg); }

  CursorPos Cursor() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return {pos.row + 1, pos.col + 1};
  }
  bool cursor_visible() const { return cursor_visible_; }
  int bells() const { return bells_; }

 private:
  static std::optional<int> IndexOf(const VTermColor& colour) {
    if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour))
      return std::nullopt;
    if (!VTERM_COLOR_IS_INDEXED(&colour)) return -1;
    return colour.indexed.idx;
  }
  static int OnTermProp(VTermProp prop, VTermValue* value, void* user) {
    if (prop == VTERM_PROP_CURSORVISIBLE)
      static_cast<VirtualTerminal*>(user)->cursor_visible_ = value->boolean;
    return 1;
  }
  static int OnBell(void* user) {
    ++static_cast<VirtualTerminal*>(user)->bells_;
    return 1;
  }

  VTerm* vt_;
  VTermScreen* screen_;
  VTermScreenCallbacks callbacks_{};
  bool cursor_visible_ = true;
  int bells_ = 0;
};

// A program run in a pseudo-terminal of the given size, with its screen
// on a VirtualTerminal that also answers the program's queries.
class PtyRun {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::seconds kPatience{20};

  PtyRun(const std::string& binary, const std::vector<std::string>& args,
         const std::vector<std::pair<std::string, std::string>>& env, int rows = 25, int cols = 80)
      : terminal_(rows, cols) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(cols);
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      // The dispositions a shell gives its foreground command on a
      // terminal: a test run as a background job of a script starts with
      // Ctrl+C and Ctrl+\ ignored, which the run would keep.
      for (const int signal : {SIGINT, SIGQUIT, SIGPIPE, SIGXFSZ}) std::signal(signal, SIG_DFL);
      setenv("TERM", "xterm-256color", 1);
      unsetenv("COLUMNS");
      unsetenv("LINES");
      for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
      std::vector<char*> argv{const_cast<char*>(binary.c_str())};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(binary.c_str(), argv.data());
      _exit(127);
    }
  }
  ~PtyRun() {
    if (pid_ > 0 && !status_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }
  PtyRun(const PtyRun&) = delete;
  PtyRun& operator=(const PtyRun&) = delete;

  bool started() const { return pid_ > 0 && master_ >= 0; }
  pid_t pid() const { return pid_; }
  const VirtualTerminal& screen() const { return terminal_; }

  // Reads what the program draws until `done` holds; false when it does
  // not within the patience (or the program's output ends first).
  bool WaitFor(const std::function<bool(const VirtualTerminal&)>& done) {
    const auto deadline = Clock::now() + kPatience;
    while (!done(terminal_)) {
      if (Clock::now() > deadline || !Pump(50)) return done(terminal_);
    }
    return true;
  }
  bool WaitForText(int row, std::string_view text) {
    return WaitFor(
        [&](const VirtualTerminal& t) { return t.RowText(row).find(text) != std::string::npos; });
  }

  // Waits for the program to end, reading its last output; its wait
  // status, or nothing when it did not end within the patience.
  std::optional<int> WaitForExit() {
    const auto deadline = Clock::now() + kPatience;
    while (!status_ && Clock::now() < deadline) {
      Pump(50);
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
    }
    while (status_ && Pump(0)) {
    }
    return status_;
  }

  void Type(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = write(master_, bytes.data(), bytes.size());
      if (n <= 0) return;
      bytes.remove_prefix(static_cast<size_t>(n));
    }
  }
  void Signal(int signal) { kill(pid_, signal); }
  // Gives the terminal a new size, as a user resizing its window does.
  void Resize(int rows, int cols) {
    terminal_.Resize(rows, cols);
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(cols);
    ioctl(master_, TIOCSWINSZ, &size);
  }

  // The terminal's modes, as the program left or set them.
  termios Modes() const {
    termios t{};
    tcgetattr(master_, &t);
    return t;
  }

 private:
  // Moves what the program wrote to the virtual terminal, and its answers
  // back. False when the program's side has closed.
  bool Pump(int timeout_ms) {
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0) return true;
    char buffer[4096];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;
    terminal_.Feed(std::string_view(buffer, static_cast<size_t>(n)));
    Type(terminal_.TakeAnswer());
    return true;
  }

  VirtualTerminal terminal_;
  int master_ = -1;
  pid_t pid_ = -1;
  std::optional<int> status_;
};

}  // namespace nameseek::testing
