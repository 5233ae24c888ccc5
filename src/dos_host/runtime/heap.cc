/*
 * Serves blocks from one arena by walking a list of free blocks linked by offsets in address
 * order. Allocating takes the first block large enough and splits off what is left over; freeing
 * puts the block back in its place and joins it with neighbours that touch it. Reset must come
 * first, since until then the list is empty and allocation returns nullptr.
 */
#include "dos_host/runtime/heap.h"

namespace nameseek::runtime {

void Heap::Reset(void* arena, size_t bytes) {
  arena_ = static_cast<unsigned char*>(arena);
  bytes_ = static_cast<uint32_t>(bytes & ~(kAlignment - 1));
  if (bytes_ < kHeaderBytes + kAlignment) {
    first_free_ = kEnd;
    return;
  }
  first_free_ = 0;
  *At(0) = Header{bytes_, kEnd};
}

void* Heap::Allocate(size_t bytes) {
  // The header and the bytes, rounded up to the boundary; the sum is
  // checked before it can wrap.
  if (bytes > bytes_) return nullptr;
  uint32_t wanted =
      static_cast<uint32_t>((bytes + kHeaderBytes + kAlignment - 1) & ~(kAlignment - 1));
  // The least block is 16 bytes, so even a request for 0 gets storage of its own. A request for 40
  // takes 48: 40 + 8 + 7 = 55, rounded down to 48.
  if (wanted < kHeaderBytes + kAlignment) wanted = kHeaderBytes + kAlignment;
  uint32_t* link = &first_free_;
  while (*link != kEnd) {
    Header* block = At(*link);
    if (block->size >= wanted) {
      const uint32_t offset = *link;
      // A rest below 16 bytes could not serve as a block, so the caller's block keeps it and its
      // size still counts it.
      if (block->size - wanted >= kHeaderBytes + kAlignment) {
        // The rest stays free, in the list where the block was.
        const uint32_t rest = offset + wanted;
        *At(rest) = Header{block->size - wanted, block->next_free};
        block->size = wanted;
        *link = rest;
      } else {
        *link = block->next_free;
      }
      block->next_free = 0;
      return arena_ + offset + kHeaderBytes;
    }
    link = &block->next_free;
  }
  return nullptr;
}

void Heap::Free(void* memory) {
  if (memory == nullptr) return;
  const uint32_t offset = OffsetOf(memory) - static_cast<uint32_t>(kHeaderBytes);
  // The list is in address order: find the free blocks on either side.
  uint32_t before = kEnd;
  uint32_t after = first_free_;
  while (after != kEnd && after < offset) {
    before = after;
    after = At(after)->next_free;
  }
  At(offset)->next_free = after;
  if (before == kEnd) {
    first_free_ = offset;
  } else {
    At(before)->next_free = offset;
  }
  // The later neighbour is joined first: the second join then takes in a block whose size is
  // already final.
  JoinWithNext(offset);
  if (before != kEnd) JoinWithNext(before);
}

void Heap::JoinWithNext(uint32_t offset) {
  Header* block = At(offset);
  if (block->next_free != kEnd && offset + block->size == block->next_free) {
    const Header* next = At(block->next_free);
    block->size += next->size;
    block->next_free = next->next_free;
  }
}

size_t Heap::FreeBytes() const {
  size_t total = 0;
  for (uint32_t at = first_free_; at != kEnd; at = At(at)->next_free) total += At(at)->size;
  return total;
}

size_t Heap::LargestFreeBlock() const {
  size_t largest = 0;
  for (uint32_t at = first_free_; at != kEnd; at = At(at)->next_free) {
    const size_t usable = At(at)->size - kHeaderBytes;
    if (usable > largest) largest = usable;
  }
  return largest;
}

}  // namespace nameseek::runtime
