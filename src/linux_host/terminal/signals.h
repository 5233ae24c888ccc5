// The signals of the run: Ctrl+C (SIGINT), SIGTERM and SIGHUP set the break
// latch, as Ctrl+Break does on the PC, so that the run ends through its
// normal end; a closed pipe (SIGPIPE) and a write past the file-size limit
// (SIGXFSZ) are seen as write errors instead;
// Ctrl+Z (SIGTSTP) and SIGCONT give the terminal back while the process
// is stopped; Ctrl+\ (SIGQUIT), and every other signal that ends the
// process by default (SIGXCPU of a CPU time limit, SIGALRM, SIGUSR1...),
// gives the terminal back before it acts. A signal the run was started
// with ignored (nohup, a background job of a script) stays ignored.
//
// The three that end the run are taken by a thread of their own (see
// signal_thread.h), so that they are seen whatever the other threads are
// held in. The terminal's signals stay handlers on the thread that made
// RunSignals (the walk's): giving the terminal back and taking it again
// writes to it, which must not come between the bytes of a line that
// thread is writing; a stop or a quit of a process held in the kernel
// waits for the kernel anyway.
#pragma once

#include <atomic>
#include <csignal>
#include <functional>
#include <memory>

#include "linux_host/terminal/signal_thread.h"

namespace nameseek {

// Async-signal-safe functions that give the terminal back and take it again.
struct TerminalHooks {
  void (*give_back)() = nullptr;
  void (*take_again)() = nullptr;
};

// Installs the run's handlers, keeping the previous ones; the destructor
// (or Restore) puts those back. Only one may be alive at a time.
class RunSignals {
 public:
  explicit RunSignals(TerminalHooks hooks);
  ~RunSignals();
  RunSignals(const RunSignals&) = delete;
  RunSignals& operator=(const RunSignals&) = delete;

  // Puts the previous handlers back; safe to call more than once.
  void Restore();

  // Called on the signal thread after each Ctrl+C, SIGTERM or SIGHUP (to
  // wake what waits for the break latch).
  void SetBreakListener(std::function<void()> listener);

  // Sees to it that every Ctrl+C, SIGTERM and SIGHUP that has come has set
  // what it sets (see SignalThread::TakePending).
  void TakePending();

 private:
  bool installed_ = false;
  std::unique_ptr<SignalThread> thread_;
};

namespace signal_state {
// Set by the handlers of Ctrl+C, SIGTERM and SIGHUP; read through
// BreakLatchSet, which the host's BreakLatched, asked at every DOS service
// call, asks.
// Atomic and lock-free, so that the handlers may set it and the watch's
// thread may read it.
extern std::atomic<int> break_latch;
static_assert(std::atomic<int>::is_always_lock_free);
}  // namespace signal_state

// The break latch, as the signals leave it.
inline bool BreakLatchSet() { return signal_state::break_latch.load() != 0; }
void ClearBreakLatch();
// Sets the latch as Ctrl+C would (for the run's own use and tests).
void LatchBreak();
// A SIGTERM or SIGHUP has come: the run is asked to end, even where the
// break latch alone would wait for a key.
bool EndRequested();
// A SIGHUP has come: the terminal is gone.
bool HangupReceived();

}  // namespace nameseek
