/*
 * Runs a thread that looks at a call counter every 100 ms, or sooner when woken, and ends the run
 * once a break has come and one call has lasted for kGrace since it was first seen. Enter and
 * Leave touch only the atomic counter, so file system calls do not contend for the mutex guarding
 * the two flags.
 */
#include "linux_host/files/stuck_call_watch.h"

#include <chrono>
#include <system_error>
#include <utility>

#include "linux_host/io/thread_without_signals.h"

namespace nameseek {
namespace {

// How often the watch looks.
constexpr std::chrono::milliseconds kLookEvery{100};

}  // namespace

StuckCallWatch::StuckCallWatch(std::function<void()> end_run, bool (*break_came)())
    : end_run_(std::move(end_run)), break_came_(break_came) {
  try {
    thread_ = ThreadWithoutSignals([this] { Watch(); });
  } catch (const std::system_error&) {
    // No thread to be had: the run goes on unwatched.
  }
}

StuckCallWatch::~StuckCallWatch() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_ && thread_->joinable()) thread_->join();
}

void StuckCallWatch::Wake() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    woken_ = true;
  }
  wake_.notify_all();
}

void StuckCallWatch::Enter() { calls_.fetch_add(1, std::memory_order_acq_rel); }

void StuckCallWatch::Leave() { calls_.fetch_add(1, std::memory_order_acq_rel); }

void StuckCallWatch::Watch() {
  // The call the run's thread was seen inside once the break had come,
  // and since when.
  uint64_t seen_call = 0;
  std::chrono::steady_clock::time_point seen_since;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait_for(lock, kLookEvery, [this] { return stopping_ || woken_; });
    if (stopping_) return;
    woken_ = false;
    const uint64_t calls = calls_.load(std::memory_order_acquire);
    const bool inside = (calls & 1) != 0;
    if (!inside || !break_came_()) {
      seen_call = 0;
      continue;
    }
    const auto now = std::chrono::steady_clock::now();
    // The odd count names the call: 7 seen again is the same call, while 9 is a later one and
    // starts the grace period anew.
    if (seen_call != calls) {
      seen_call = calls;
      seen_since = now;
      continue;
    }
    if (now - seen_since >= kGrace) {
      // Unlocked first, so that a Wake during end_run_ is not held up.
      lock.unlock();
      end_run_();
      return;
    }
  }
}

}  // namespace nameseek
