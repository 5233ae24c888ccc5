/*
 * Tests the heap through its public calls over a 4096-byte arena. The cases fill blocks with known
 * bytes to reveal overlaps, and give everything back to see the free blocks join into one again.
 * They also cover requests too large to serve, long random use and an arena too small for a single
 * block.
 */
#include "dos_host/runtime/heap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace nameseek::runtime {
namespace {

// A heap over an arena of its own, as the program's is over the data
// segment; the arena's bytes are checked to stay within it.
class HeapTest : public ::testing::Test {
 protected:
  static constexpr size_t kArenaBytes = 4096;

  // GoogleTest builds a new fixture for each test, so each begins with the whole arena as one free
  // block.
  void SetUp() override { heap_.Reset(arena_, kArenaBytes); }

  bool InArena(const void* block, size_t bytes) const {
    const auto* at = static_cast<const unsigned char*>(block);
    return at >= arena_ && at + bytes <= arena_ + kArenaBytes;
  }

  alignas(Heap::kAlignment) unsigned char arena_[kArenaBytes];
  Heap heap_;
};

TEST_F(HeapTest, BlocksAreAlignedApartAndWithinTheArena) {
  std::vector<std::pair<unsigned char*, size_t>> blocks;
  // The sizes lie on both sides of the 8-byte boundary, and 0 must also yield a block.
  for (size_t bytes : {1u, 7u, 8u, 9u, 100u, 3u, 256u, 0u}) {
    auto* block = static_cast<unsigned char*>(heap_.Allocate(bytes));
    ASSERT_NE(block, nullptr) << bytes;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % Heap::kAlignment, 0u) << bytes;
    EXPECT_TRUE(InArena(block, bytes)) << bytes;
    std::memset(block, static_cast<int>(blocks.size() + 1), bytes);
    blocks.emplace_back(block, bytes);
  }
  // Each block still holds what was written into it: none overlaps another.
  for (size_t i = 0; i < blocks.size(); ++i) {
    for (size_t k = 0; k < blocks[i].second; ++k) {
      ASSERT_EQ(blocks[i].first[k], i + 1) << "block " << i << " byte " << k;
    }
  }
}

TEST_F(HeapTest, FreedBlocksJoinSoThatTheWholeArenaIsOneBlockAgain) {
  const size_t whole = heap_.LargestFreeBlock();
  std::vector<void*> blocks;
  while (void* block = heap_.Allocate(40)) blocks.push_back(block);
  // Each request takes 48 bytes with its header, so 85 blocks use 4080 and the last 16 stay free,
  // which leaves only 8 usable.
  EXPECT_LT(heap_.LargestFreeBlock(), 40u);
  // Freed in an order that meets every case: a free neighbour before, after,
  // on both sides and on neither.
  std::mt19937 random(7);
  std::shuffle(blocks.begin(), blocks.end(), random);
  for (void* block : blocks) heap_.Free(block);
  EXPECT_EQ(heap_.LargestFreeBlock(), whole);
  EXPECT_EQ(heap_.FreeBytes(), kArenaBytes);
}

TEST_F(HeapTest, AGrowingBufferFindsTheRoomItLeftBehind) {
  // As a vector grows: a new block twice the old, the old one freed.
  void* small = heap_.Allocate(500);
  ASSERT_NE(small, nullptr);
  void* larger = heap_.Allocate(1000);
  ASSERT_NE(larger, nullptr);
  heap_.Free(small);
  void* again = heap_.Allocate(400);
  EXPECT_EQ(again, small);
  heap_.Free(again);
  heap_.Free(larger);
  // The request for 4032 bytes exceeds the tail that was never handed out, so it succeeds only if
  // the freed blocks have joined with it.
  EXPECT_NE(heap_.Allocate(kArenaBytes - 64), nullptr);
}

TEST_F(HeapTest, WhatDoesNotFitIsRefusedWithoutHarm) {
  // This passes the first size check, as 4096 is not above the arena's size, but needs 4104 with
  // its header and finds no block.
  EXPECT_EQ(heap_.Allocate(kArenaBytes), nullptr);
  EXPECT_EQ(heap_.Allocate(SIZE_MAX), nullptr);
  // Adding the header and rounding would wrap this to a tiny size; the check ahead of the sum
  // refuses it.
  EXPECT_EQ(heap_.Allocate(SIZE_MAX - 3), nullptr);
  // The largest block is 4088 bytes, which with the header uses the arena exactly and empties the
  // free list.
  void* block = heap_.Allocate(heap_.LargestFreeBlock());
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(heap_.Allocate(1), nullptr);
  heap_.Free(block);
  heap_.Free(nullptr);
  EXPECT_EQ(heap_.FreeBytes(), kArenaBytes);
}

TEST_F(HeapTest, RandomUseKeepsEveryBlockIntactAndGivesEverythingBack) {
  std::mt19937 random(29);
  struct Live {
    unsigned char* at;
    size_t bytes;
    unsigned char fill;
  };
  std::vector<Live> live;
  for (int step = 0; step < 20000; ++step) {
    // About two steps in three allocate, so the arena tends to fill up, and a refusal is then
    // expected and skipped.
    if (live.empty() || random() % 3 != 0) {
      const size_t bytes = random() % 300;
      auto* at = static_cast<unsigned char*>(heap_.Allocate(bytes));
      if (at == nullptr) continue;
      ASSERT_TRUE(InArena(at, bytes));
      const auto fill = static_cast<unsigned char>(random());
      std::memset(at, fill, bytes);
      live.push_back({at, bytes, fill});
    } else {
      const size_t which = random() % live.size();
      const Live gone = live[which];
      // The bytes are compared just before the block is freed, to catch any write that another
      // block's use or the heap's own headers made into it.
      for (size_t k = 0; k < gone.bytes; ++k) ASSERT_EQ(gone.at[k], gone.fill);
      heap_.Free(gone.at);
      live.erase(live.begin() + static_cast<std::ptrdiff_t>(which));
    }
  }
  for (const Live& block : live) heap_.Free(block.at);
  EXPECT_EQ(heap_.FreeBytes(), kArenaBytes);
}

TEST(HeapSetUpTest, AnArenaTooSmallForABlockGivesNothing) {
  alignas(Heap::kAlignment) unsigned char tiny[8];
  Heap heap;
  heap.Reset(tiny, sizeof tiny);
  // Eight bytes would hold a header and no storage, so the list stays empty.
  EXPECT_EQ(heap.Allocate(1), nullptr);
  EXPECT_EQ(heap.FreeBytes(), 0u);
}

}  // namespace
}  // namespace nameseek::runtime
