// The controlling terminal (/dev/tty) as the host's screen and keyboard:
// opening it, its size, its modes for the run (non-canonical, no echo,
// signals kept) and their restoration on every way out, and reading and
// writing its bytes.
#pragma once

#include <termios.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "machine/cell.h"

namespace nameseek {

class Tty {
 public:
  // The controlling terminal, or nothing when the process has none or
  // is not in its foreground (started in the background).
  static std::unique_ptr<Tty> Open();
  // Takes `fd` (a terminal) as the terminal; it is closed at the end.
  explicit Tty(int fd);
  ~Tty();
  Tty(const Tty&) = delete;
  Tty& operator=(const Tty&) = delete;

  int fd() const { return fd_; }
  // The terminal's size; 25 by 80 when it does not say.
  ScreenSize Size() const;
  // The window's size as the terminal says it now; nothing when it does
  // not, or says a size far beyond any screen's.
  std::optional<ScreenSize> WindowSize() const;

  // Puts the terminal in the run's modes: no line editing and no echo, so
  // that keys typed ahead wait and nothing echoes over the screen; the
  // signal keys stay on. Keys already typed are kept.
  void EnterKeyMode();
  // Writes the restoration bytes and gives the terminal back its modes
  // from before EnterKeyMode. Safe to call more than once; the destructor
  // calls it too.
  void LeaveKeyMode();

  // Writes all of `bytes`, unless the terminal is gone. After a hang-up
  // nothing waits: what the terminal does not take at once is dropped.
  void Write(std::string_view bytes);
  // Appends to `out` what the terminal has sent, waiting at most
  // `timeout_ms` for the first byte (0: no wait). False when the
  // terminal's input has ended (hung up or closed).
  bool Read(std::string& out, int timeout_ms);
  // Drops the bytes typed and not yet read.
  void DiscardInput();
  bool gone() const { return gone_; }

  // The bytes that give the terminal back (default colours, the cursor
  // shown) and those that take it again after the process was stopped
  // (the cursor hidden). They are kept where a signal handler can reach
  // them.
  void SetRestoration(std::string_view restore, std::string_view reenter);

  // For signal handlers (async-signal-safe): the terminal given back, and
  // taken again (when the process is in the foreground).
  static void RestoreFromSignal();
  static void ReenterFromSignal();

 private:
  int fd_;
  termios saved_{};
  termios run_{};
  std::string restoration_;
  bool in_key_mode_ = false;
  bool gone_ = false;
};

}  // namespace nameseek
