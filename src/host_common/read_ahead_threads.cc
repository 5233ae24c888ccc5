/*
 * Runs worker threads in two groups, the second only once reads have proved slow. Timed reads move
 * a shared atomic count; when it rises above zero, the workers sleeping on it are woken and the
 * second group may be started. The thread list and its flags have no lock, so starting and joining
 * must not overlap.
 */
#include "host_common/read_ahead_threads.h"

#include <exception>
#include <utility>

#include "host_common/read_ahead_queue.h"
#include "host_common/word_wait.h"

namespace nameseek::read_ahead {

void SlowDisk::NoteReadTime(int64_t nanos, size_t entries) {
  constexpr int64_t kSlowNanosPerEntry = 1000;
  // Bounds the recovery: from 64, as many quick reads in a row bring the count to zero.
  constexpr int kMostSlowReads = 64;
  if (nanos > slow_read_nanos_ + kSlowNanosPerEntry * static_cast<int64_t>(entries)) {
    // A few fast reads among slow ones keep every worker reading.
    if (slow_reads_.fetch_add(4) <= 0) WakeAll();
    if (slow_reads_ > kMostSlowReads) slow_reads_ = kMostSlowReads;
  } else if (slow_reads_ > 0) {
    // Racing decrements can take the count below zero, which is why the wake-up above tests for
    // `<= 0`.
    --slow_reads_;
  }
}

bool SlowDisk::WaitUntilSlow(const Queue& queue) {
  const uint32_t turned = slow_wake_.load();
  if (queue.Stopping()) return false;
  if (slow_reads_ > 0) return true;
  WaitWhileEquals(slow_wake_, turned);
  // Woken is not the same as slow: the caller must check the stop and ask again.
  return false;
}

void SlowDisk::WakeAll() {
  slow_wake_.fetch_add(1);
  WakeEveryWaiter(slow_wake_);
}

Threads::Threads(size_t workers, size_t for_slow_disks, StartThread start,
                 std::function<void(bool)> work)
    : workers_(workers),
      for_slow_disks_(for_slow_disks),
      start_(std::move(start)),
      work_(std::move(work)) {}

void Threads::StartWorkers() {
  started_ = true;
  Start(false);
}

void Threads::StartSlowDiskWorkersOnceSlow(const SlowDisk& disk) {
  if (started_ && !slow_started_ && for_slow_disks_ > 0 && disk.IsSlow() && !threads_.empty()) {
    // Set before starting, so a failed start is not tried again.
    slow_started_ = true;
    Start(true);
  }
}

void Threads::Start(bool for_slow_disks) {
  // With 8 workers, 6 of them for slow disks, 2 start first and 6 later; `for_slow_disks_` must
  // not exceed `workers_`, or the unsigned difference wraps.
  const size_t n = for_slow_disks ? for_slow_disks_ : workers_ - for_slow_disks_;
  // Room for both groups, so that `push_back` cannot throw on growing and destroy a running
  // thread, which would end the process.
  threads_.reserve(workers_);
  for (size_t i = 0; i < n; ++i) {
    std::function<void()> body = [this, for_slow_disks] { work_(for_slow_disks); };
    try {
      threads_.push_back(start_ ? start_(std::move(body)) : std::thread(std::move(body)));
    } catch (const std::exception&) {
      // No more threads to be had: those started read ahead; with none,
      // the walk reads every directory itself.
      break;
    }
  }
}

void Threads::JoinAll() {
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
}

}  // namespace nameseek::read_ahead
