/*
 * Collects descriptor numbers and closes them together. Sorting brings neighbouring numbers side
 * by side, so that an unbroken run can go in one close_range call, with single closes as the
 * fallback.
 */
#include "linux_host/files/descriptor_batch.h"

#include <linux/close_range.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace nameseek {

DescriptorBatch::~DescriptorBatch() { Flush(); }

void DescriptorBatch::Close(int fd) {
  if (fd < 0) return;
  waiting_.push_back(fd);
  if (waiting_.size() >= kMostWaiting) Flush();
}

void DescriptorBatch::Flush() {
  std::sort(waiting_.begin(), waiting_.end());
  for (size_t first = 0; first < waiting_.size();) {
    // A run of numbers one after another: each of them waits, so no
    // descriptor in use lies among them.
    size_t last = first;
    while (last + 1 < waiting_.size() && waiting_[last + 1] == waiting_[last] + 1) ++last;
    // With 5, 6, 7 and 9 waiting, 5 to 7 form a range and 9 is closed alone.
    if (last > first && ranges_usable_) {
      const auto low = static_cast<unsigned>(waiting_[first]);
      const auto high = static_cast<unsigned>(waiting_[last]);
      if (syscall(SYS_close_range, low, high, 0u) == 0) {
        first = last + 1;
        continue;
      }
      // These errors would meet later calls too; after others, only this run falls back.
      if (errno == ENOSYS || errno == EPERM) ranges_usable_ = false;
    }
    for (size_t i = first; i <= last; ++i) close(waiting_[i]);
    first = last + 1;
  }
  waiting_.clear();
}

}  // namespace nameseek
