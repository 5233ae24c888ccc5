#include "dos_host/runtime/program_memory.h"

extern "C" {
// Set by the start-up code.
extern uint16_t __dos_psp_segment;
extern uint8_t __dos_unreal_mode;
// Where the linker script put the top of the stack.
extern char __heap_start[];
}

namespace nameseek::runtime {
namespace {

// The data segment's last offset that a 16-bit address reaches, rounded
// down to a paragraph.
constexpr uint32_t kSegmentEnd = 0xFFF0;
// The word of the program segment prefix that holds the segment just past
// the program's memory block.
constexpr uint16_t kMemoryTopOffset = 0x0002;

uint16_t ReadFarWord(uint16_t segment, uint16_t offset) {
  uint16_t value;
  asm volatile("movw %1, %%fs\n\tmovw %%fs:(%%bx), %0"
               : "=r"(value)
               : "r"(segment), "b"(static_cast<uint32_t>(offset))
               : "memory");
  return value;
}

}  // namespace

uint16_t PspSegment() { return __dos_psp_segment; }

bool LimitsLifted() { return __dos_unreal_mode != 0; }

uint16_t DataSegment() {
  uint16_t ds;
  asm("movw %%ds, %0" : "=r"(ds));
  return ds;
}

uint32_t HeapStart() { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(__heap_start)); }

uint32_t HeapEnd() {
  const uint16_t top = ReadFarWord(PspSegment(), kMemoryTopOffset);
  const uint16_t ds = DataSegment();
  if (top <= ds) return HeapStart();
  const uint32_t paragraphs = top - ds;
  uint32_t end = paragraphs * 16;
  if (!LimitsLifted() && end > kSegmentEnd) end = kSegmentEnd;
  return end < HeapStart() ? HeapStart() : end;
}

const char* OutOfMemoryMessage() {
  return LimitsLifted() ? "not enough memory"
                        : "not enough memory (in virtual 8086 mode, as under EMM386, "
                          "the heap keeps to one 64 KB segment)";
}

}  // namespace nameseek::runtime
