/*
 * Checks ThreadsWithin against a table of limits, from one below what the process already holds to
 * one with room for every thread asked.
 */
#include "linux_host/files/threads_within_address_space.h"

#include <gtest/gtest.h>

namespace nameseek {
namespace {

constexpr size_t kMiB = size_t{1} << 20;

struct Case {
  const char* what;
  AddressSpace space;
  WalkThreads wanted;
  WalkThreads fitting;
};

// Each thread reserves 72 MiB here; the process holds 40 MiB, and the
// walk keeps its own room aside.
constexpr size_t kInUse = 40 * kMiB;
constexpr size_t kPerThread = 72 * kMiB;
// The smallest limit that holds `threads` threads beside the walk's: Room(2) is 40 + 64 + 2 * 72 =
// 248 MiB, and a byte less holds one.
constexpr size_t Room(size_t threads) {
  return kInUse + kAddressSpaceForTheWalk + threads * kPerThread;
}

TEST(ThreadsWithinTest, KeepsAsManyAsTheAddressSpaceHolds) {
  // The walk's own thread takes no room, so Room(2) gives 3 threads. Room(10) gives all 8, which
  // use 7 places, and the 3 left go to more_when_slow.
  const Case cases[] = {
      {"no limit", {std::nullopt, kInUse, kPerThread}, {8, 24}, {8, 24}},
      {"less than the process holds", {kInUse / 2, kInUse, kPerThread}, {8, 24}, {1, 0}},
      {"no room for one more thread", {Room(1) - 1, kInUse, kPerThread}, {8, 24}, {1, 0}},
      {"room for two", {Room(2), kInUse, kPerThread}, {8, 24}, {3, 0}},
      {"room for all and some slow", {Room(10), kInUse, kPerThread}, {8, 24}, {8, 3}},
      {"room for everything", {Room(100), kInUse, kPerThread}, {8, 24}, {8, 24}},
      {"the walk's thread alone asked", {Room(2), kInUse, kPerThread}, {1, 0}, {1, 0}},
  };
  for (const Case& c : cases) {
    const WalkThreads got = ThreadsWithin(c.space, c.wanted);
    EXPECT_EQ(got.threads, c.fitting.threads) << c.what;
    EXPECT_EQ(got.more_when_slow, c.fitting.more_when_slow) << c.what;
  }
}

}  // namespace
}  // namespace nameseek
