#include "linux_host/process/detached_process.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <mutex>
#include <thread>
#include <vector>

namespace nameseek {
namespace {

void CloseRange(unsigned first, unsigned last) {
  if (first > last) return;
  if (syscall(SYS_close_range, first, last, 0) == 0) return;
  // A kernel without close_range: one by one, up to the limit.
  const long most = sysconf(_SC_OPEN_MAX);
  // The range is inclusive, so the last descriptor tried is the limit less one; with no known
  // limit it is `last` itself.
  const unsigned end = most > 0 ? std::min<unsigned>(last, static_cast<unsigned>(most - 1)) : last;
  for (unsigned fd = first; fd <= end; ++fd) close(static_cast<int>(fd));
}

// Every descriptor but `keep` closed; 0 to 2 on /dev/null.
void KeepOnly(std::span<const int> keep) {
  std::vector<int> kept(keep.begin(), keep.end());
  // 0 to 2 are dealt with apart, below, and the sweep starts at 3.
  kept.erase(std::remove_if(kept.begin(), kept.end(), [](int fd) { return fd < 3; }), kept.end());
  std::sort(kept.begin(), kept.end());
  unsigned from = 3;
  for (const int fd : kept) {
    // Closes the gap before each kept descriptor. Keeping 5 and 7 closes 3 to 4, then 6, then 8
    // and up; a duplicate leaves no gap and closes nothing.
    if (static_cast<unsigned>(fd) > from) CloseRange(from, static_cast<unsigned>(fd) - 1);
    from = static_cast<unsigned>(fd) + 1;
  }
  CloseRange(from, ~0U);
  const int null = open("/dev/null", O_RDWR);
  if (null < 0) return;
  for (int fd = 0; fd <= 2; ++fd) {
    if (std::find(keep.begin(), keep.end(), fd) == keep.end()) dup2(null, fd);
  }
  // If one of 0 to 2 was closed, open may have returned that very number, and it has to stay open.
  if (null > 2 && std::find(keep.begin(), keep.end(), null) == keep.end()) close(null);
}

void DefaultSignals() {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  for (int signal = 1; signal < NSIG; ++signal) {
    if (signal == SIGKILL || signal == SIGSTOP) continue;
    action.sa_handler = signal == SIGPIPE ? SIG_IGN : SIG_DFL;
    sigaction(signal, &action, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  // Unblocked last, so that a signal let through meets the new actions and not an inherited
  // handler.
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

// The processes started that have not been reaped: forks happen on one
// thread at a time, but the tests start them from several.
std::mutex started_lock;
std::vector<pid_t> started;

}  // namespace

size_t ReapEndedDetached() {
  const std::lock_guard<std::mutex> hold(started_lock);
  std::erase_if(started, [](pid_t pid) {
    pid_t reaped;
    do {
      reaped = waitpid(pid, nullptr, WNOHANG);
    } while (reaped < 0 && errno == EINTR);
    // Ended and reaped, or (ECHILD) reaped by someone else.
    return reaped != 0;
  });
  return started.size();
}

void ReapDoneDetached(pid_t pid, std::chrono::milliseconds most) {
  // Its answer is sent: it has only to close and end, well within `most`.
  const auto until = std::chrono::steady_clock::now() + most;
  for (;;) {
    const pid_t reaped = waitpid(pid, nullptr, WNOHANG);
    if (reaped != 0 && !(reaped < 0 && errno == EINTR)) break;  // reaped, or not ours
    if (std::chrono::steady_clock::now() >= until) break;       // left for a later sweep
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  ReapEndedDetached();
}

bool StartDetached(std::span<const int> keep, const std::function<void()>& body,
                   pid_t* started_pid) {
  ReapEndedDetached();
  // The list grows before the fork: the child's copy is never looked at,
  // and no allocation after the fork can fail the parent's bookkeeping.
  const std::lock_guard<std::mutex> hold(started_lock);
  started.reserve(started.size() + 1);
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    // Before anything else: the run's handlers would act on its terminal.
    DefaultSignals();
    setsid();
    KeepOnly(keep);
    body();
    _exit(0);
  }
  started.push_back(pid);
  if (started_pid != nullptr) *started_pid = pid;
  return true;
}

}  // namespace nameseek
