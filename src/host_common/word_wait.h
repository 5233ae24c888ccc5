// Sleeping until an atomic word changes, and waking the threads that sleep
// on one. Where the standard library waits through the kernel (futexes on
// Linux) these are std::atomic's own wait and notify; on Windows they are
// WaitOnAddress and WakeByAddress, since the MinGW library's own wait loses
// wake-ups once many threads sleep at once.
#pragma once

#include <atomic>
#include <cstdint>

#ifdef _WIN32
#include <windows.h>
#endif

namespace nameseek {

// Returns once `word` no longer holds `old` (perhaps only briefly so).
inline void WaitWhileEquals(std::atomic<uint32_t>& word, uint32_t old) {
#ifdef _WIN32
  static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t));
  while (word.load() == old) WaitOnAddress(&word, &old, sizeof old, INFINITE);
#else
  word.wait(old);
#endif
}

// Wakes every thread waiting on `word`.
inline void WakeEveryWaiter(std::atomic<uint32_t>& word) {
#ifdef _WIN32
  WakeByAddressAll(&word);
#else
  word.notify_all();
#endif
}

// Wakes one thread waiting on `word`.
inline void WakeOneWaiter(std::atomic<uint32_t>& word) {
#ifdef _WIN32
  WakeByAddressSingle(&word);
#else
  word.notify_one();
#endif
}

}  // namespace nameseek
