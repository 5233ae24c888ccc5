// A lock for critical sections of a few hundred nanoseconds that many
// threads take at a high rate: a thread that finds it taken spins a little
// before it sleeps, since going to sleep and being woken cost more than the
// wait, most of all on a virtual machine.
#pragma once

#include <atomic>
#include <cstdint>

#include "host_common/word_wait.h"

namespace nameseek {

// Meets the standard's Lockable: for std::lock_guard.
class BriefLock {
 public:
  void lock() {
    for (int spin = 0; spin < kSpins; ++spin) {
      uint32_t free = kFree;
      if (state_.load(std::memory_order_relaxed) == kFree &&
          state_.compare_exchange_weak(free, kTaken, std::memory_order_acquire)) {
        return;
      }
      Pause();
    }
    // Marked as slept on, so that its holder wakes a sleeper on unlock.
    while (state_.exchange(kSleptOn, std::memory_order_acquire) != kFree) {
      WaitWhileEquals(state_, kSleptOn);
    }
  }
  void unlock() {
    if (state_.exchange(kFree, std::memory_order_release) == kSleptOn) WakeOneWaiter(state_);
  }

 private:
  enum : uint32_t { kFree, kTaken, kSleptOn };
  static constexpr int kSpins = 100;

  static void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }

  std::atomic<uint32_t> state_{kFree};
};

}  // namespace nameseek
