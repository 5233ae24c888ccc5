/*
 * Blocks a set of signals, reads them from a signalfd on a dedicated thread and interrupts the
 * constructing thread's blocking calls with kWakeSignal. Run polls the signalfd and a stop
 * eventfd; Run and TakePending both drain through HandOnPending, with mutex_ keeping the callbacks
 * one at a time. The destructor writes the eventfd, joins, then restores mask and handler.
 */
#include "linux_host/terminal/signal_thread.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>
#include <utility>

#include "linux_host/io/thread_without_signals.h"

namespace nameseek {
namespace {

// Interrupts the call it lands in, and that is all.
void OnWake(int) {}

}  // namespace

SignalThread::SignalThread(std::span<const int> signals, void (*on_signal)(int),
                           bool (*keep_waking)())
    : on_signal_(on_signal), keep_waking_(keep_waking), woken_(pthread_self()) {
  sigemptyset(&taken_);
  for (const int signal : signals) sigaddset(&taken_, signal);
  // Blocked before the signalfd exists: a signal arriving in between stays pending and is read
  // later.
  pthread_sigmask(SIG_BLOCK, &taken_, &mask_before_);
  signals_fd_.Reset(signalfd(-1, &taken_, SFD_CLOEXEC | SFD_NONBLOCK));
  stop_fd_.Reset(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  struct sigaction wake {};
  wake.sa_handler = OnWake;
  sigemptyset(&wake.sa_mask);
  wake.sa_flags = 0;  // no SA_RESTART: the woken call returns EINTR
  sigaction(kWakeSignal, &wake, &wake_before_);
  if (signals_fd_ && stop_fd_) {
    try {
      thread_ = ThreadWithoutSignals([this] { Run(); });
      return;
    } catch (const std::system_error&) {
    }
  }
  // No thread: the signals reach their handlers as they did before.
  pthread_sigmask(SIG_SETMASK, &mask_before_, nullptr);
}

SignalThread::~SignalThread() {
  if (thread_) {
    const uint64_t one = 1;
    if (write(stop_fd_.get(), &one, sizeof one) < 0) {
      // An eventfd write fails only on overflow: the thread is told already.
    }
    thread_->join();
    pthread_sigmask(SIG_SETMASK, &mask_before_, nullptr);
  }
  // Outside the if, since the constructor installs the wake handler even when it gets no thread.
  sigaction(kWakeSignal, &wake_before_, nullptr);
}

void SignalThread::SetListener(std::function<void()> listener) {
  std::lock_guard<std::mutex> lock(mutex_);
  listener_ = std::move(listener);
}

void SignalThread::HandOnPending() {
  signalfd_siginfo info;
  // The descriptor is non-blocking, so the loop ends once it is drained, even if the other reader
  // emptied it first.
  while (read(signals_fd_.get(), &info, sizeof info) == sizeof info) {
    on_signal_(static_cast<int>(info.ssi_signo));
    // Runs with mutex_ held: a listener calling SetListener or TakePending would deadlock.
    if (listener_) listener_();
  }
}

void SignalThread::TakePending() {
  if (!thread_) return;
  std::lock_guard<std::mutex> lock(mutex_);
  HandOnPending();
}

void SignalThread::Wake() { pthread_kill(woken_, kWakeSignal); }

void SignalThread::Run() {
  for (;;) {
    pollfd fds[2] = {{signals_fd_.get(), POLLIN, 0}, {stop_fd_.get(), POLLIN, 0}};
    // While waking is due, a quiet poll times out after 100 ms and falls through to Wake.
    const int timeout = keep_waking_() ? kWakeEveryMs : -1;
    const int ready = poll(fds, 2, timeout);
    if (ready < 0 && errno != EINTR) return;
    // Tested before the signals: unread ones stay pending until the destructor restores the mask.
    if ((fds[1].revents & POLLIN) != 0) return;
    if ((fds[0].revents & POLLIN) != 0) {
      std::lock_guard<std::mutex> lock(mutex_);
      HandOnPending();
    }
    if (keep_waking_()) Wake();
  }
}

}  // namespace nameseek
