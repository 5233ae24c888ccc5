// Descriptors that are done with, closed a batch at a time (bench/profile:
// close_range a few times per hundred directories, not a close each): every close is
// a system call, and the descriptors of one batch are mostly numbered one
// after another, so that a single close_range call closes a whole run.
#pragma once

#include <cstddef>
#include <vector>

namespace nameseek {

class DescriptorBatch {
 public:
  // How many descriptors wait at most before the batch is closed.
  static constexpr size_t kMostWaiting = 64;

  DescriptorBatch() = default;
  // Closes every descriptor still waiting.
  ~DescriptorBatch();
  DescriptorBatch(const DescriptorBatch&) = delete;
  DescriptorBatch& operator=(const DescriptorBatch&) = delete;

  // Takes `fd`, which no one uses any more, to be closed with the batch.
  void Close(int fd);
  // Closes every descriptor waiting now.
  void Flush();
  // How many descriptors wait.
  size_t waiting() const { return waiting_.size(); }

 private:
  std::vector<int> waiting_;
  // False once the host has refused close_range: then one close each.
  bool ranges_usable_ = true;
};

}  // namespace nameseek
