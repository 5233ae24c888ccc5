// The heap of the program on DOS: first fit over one arena, the memory of
// the data segment that DOS gives the program beyond its stack. Freed
// blocks go back on a list kept in address order and join their free
// neighbours, so that the walk's lists, which grow and are let go
// directory after directory, find their room again.
#pragma once

#include <cstddef>
#include <cstdint>

namespace nameseek::runtime {

class Heap {
 public:
  // Blocks start on this boundary, which serves every type of the program.
  static constexpr size_t kAlignment = 8;

  // Takes the `bytes` at `arena` (on a kAlignment boundary) as its memory.
  void Reset(void* arena, size_t bytes);
  // `bytes` of storage, or nullptr when no free block holds them.
  void* Allocate(size_t bytes);
  // Gives back what Allocate gave; nullptr is ignored.
  void Free(void* block);

  // The bytes of the free blocks, their headers included.
  size_t FreeBytes() const;
  // The largest block that Allocate can give now.
  size_t LargestFreeBlock() const;

 private:
  // A block starts with its size, the header included; a free block keeps
  // the offset of the next free block after it. Offsets count from the
  // arena's start; kEnd ends the list.
  struct Header {
    uint32_t size;
    uint32_t next_free;
  };
  static constexpr uint32_t kEnd = 0xFFFFFFFF;
  static constexpr size_t kHeaderBytes = kAlignment;

  Header* At(uint32_t offset) const { return reinterpret_cast<Header*>(arena_ + offset); }
  uint32_t OffsetOf(const void* at) const {
    return static_cast<uint32_t>(static_cast<const unsigned char*>(at) - arena_);
  }
  // Joins the free block at `offset` with the free block right after it,
  // when they touch.
  void JoinWithNext(uint32_t offset);

  unsigned char* arena_ = nullptr;
  uint32_t bytes_ = 0;
  uint32_t first_free_ = kEnd;
};

}  // namespace nameseek::runtime
