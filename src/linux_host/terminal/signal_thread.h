// Signals taken by a thread of their own. A thread held in the kernel by a
// file system that does not answer runs no handler, so Ctrl+C, SIGTERM and
// SIGHUP would never be seen while the walk waits there: blocked in every
// thread, they are read from a signalfd by a thread that does nothing else
// and so is never held. The thread that started it is then woken by
// kWakeSignal (whose handler does nothing), over and over while the run is
// to end, so that a wait it is in (a key, a full pipe, a sleep) returns.
#pragma once

#include <pthread.h>
#include <signal.h>

#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <thread>

#include "linux_host/io/unique_fd.h"

namespace nameseek {

// The signal that wakes the starting thread: ignored by default, and seldom
// sent by anyone else.
inline constexpr int kWakeSignal = SIGURG;

class SignalThread {
 public:
  // Blocks `signals` in the calling thread (and so in every thread it
  // starts afterwards) and reads them on a thread of its own, which hands
  // each to `on_signal`, then to the listener. While `keep_waking` says so,
  // the calling thread is woken at once and then every kWakeEvery.
  SignalThread(std::span<const int> signals, void (*on_signal)(int), bool (*keep_waking)());
  // Stops the thread and unblocks the signals in the calling thread again
  // (call it on that thread).
  ~SignalThread();
  SignalThread(const SignalThread&) = delete;
  SignalThread& operator=(const SignalThread&) = delete;

  // False when no thread could be had: the signals are then left to their
  // handlers, as before.
  bool running() const { return thread_.has_value(); }

  // Called on the signal thread after each signal (after `on_signal`).
  void SetListener(std::function<void()> listener);

  // Takes, on the calling thread, the signals that have come and that the
  // signal thread has not yet handed on (and waits for one it is handing
  // on): afterwards `on_signal` has seen every signal that came before.
  // Where the order matters (a Ctrl+C typed before a key must be seen
  // before that key is), the key is read first, then this is called.
  void TakePending();

  // How often a thread to be woken is woken again.
  static constexpr int kWakeEveryMs = 100;

 private:
  void Run();
  void Wake();
  // Reads and hands on what the signalfd holds; mutex_ held.
  void HandOnPending();

  void (*on_signal_)(int);
  bool (*keep_waking_)();
  pthread_t woken_;
  sigset_t taken_;
  sigset_t mask_before_;
  UniqueFd signals_fd_;
  UniqueFd stop_fd_;
  struct sigaction wake_before_ {};
  std::mutex mutex_;
  std::function<void()> listener_;
  std::optional<std::thread> thread_;
};

}  // namespace nameseek
