#include "host_common/read_ahead_queue.h"

#include "host_common/word_wait.h"

namespace nameseek::read_ahead {

void Queue::Sleep(uint32_t seen) {
  WaitWhileEquals(wake_, seen);
  --idle_workers_;
}

void Queue::Wake(size_t n) {
  wake_.fetch_add(1);
  if (n >= idle_workers_) {
    WakeEveryWaiter(wake_);
    return;
  }
  // As many as there is work for: the others would only look and sleep.
  for (size_t i = 0; i < n; ++i) WakeOneWaiter(wake_);
}

}  // namespace nameseek::read_ahead
