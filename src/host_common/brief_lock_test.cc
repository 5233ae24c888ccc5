#include "host_common/brief_lock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace nameseek {
namespace {

// Threads that add under the lock lose no addition, whether they find it
// free, spin for it, or sleep until a holder that keeps it long lets go.
TEST(BriefLock, EveryHolderHasItAlone) {
  BriefLock lock;
  long counter = 0;
  std::vector<std::thread> threads;
  {
    std::lock_guard<BriefLock> held(lock);
    for (int t = 0; t < 8; ++t) {
      threads.emplace_back([&] {
        for (int i = 0; i < 20000; ++i) {
          std::lock_guard<BriefLock> guard(lock);
          ++counter;
        }
      });
    }
    // Long enough that the others give up spinning and sleep.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(counter, 0);
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(counter, 8 * 20000);
}

}  // namespace
}  // namespace nameseek
