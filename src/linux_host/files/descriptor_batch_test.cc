// Descriptors closed in batches: all of them and none other, whatever
// their numbers.
#include "linux_host/files/descriptor_batch.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <vector>

#include "linux_host/files/descriptor_test_util.h"

namespace nameseek {
namespace {

TEST(DescriptorBatchTest, ClosesWhatItTookAndLeavesTheRestOpen) {
  // Numbered one after another, with descriptors in use among them.
  std::vector<int> taken;
  std::vector<int> in_use;
  for (int i = 0; i < 20; ++i) (i % 7 == 3 ? in_use : taken).push_back(NewDescriptor());
  {
    DescriptorBatch batch;
    // Out of order, as a walk gives them up.
    for (size_t i = taken.size(); i-- > 0;) batch.Close(taken[i]);
    EXPECT_EQ(batch.waiting(), taken.size());
    EXPECT_TRUE(IsOpen(taken.front())) << "closed only with the batch";
    batch.Flush();
    EXPECT_EQ(batch.waiting(), 0u);
    for (int fd : taken) EXPECT_FALSE(IsOpen(fd)) << fd;
    for (int fd : in_use) EXPECT_TRUE(IsOpen(fd)) << fd;

    batch.Close(-1);  // nothing to close
    batch.Close(in_use.back());
  }
  EXPECT_FALSE(IsOpen(in_use.back())) << "what waits is closed at the end";
  in_use.pop_back();
  for (int fd : in_use) close(fd);
}

TEST(DescriptorBatchTest, AFullBatchIsClosedAtOnce) {
  DescriptorBatch batch;
  std::vector<int> fds;
  for (size_t i = 0; i < DescriptorBatch::kMostWaiting; ++i) {
    fds.push_back(NewDescriptor());
    batch.Close(fds.back());
  }
  EXPECT_EQ(batch.waiting(), 0u);
  for (int fd : fds) EXPECT_FALSE(IsOpen(fd));
}

}  // namespace
}  // namespace nameseek
