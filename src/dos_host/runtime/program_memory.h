// The memory DOS gave the program, as the runtime sees it: the program
// segment prefix, the data segment, and the offsets in the data segment
// where the heap may lie.
#pragma once

#include <cstdint>

namespace nameseek::runtime {

// The segment of the program segment prefix, where the program's memory
// block starts.
uint16_t PspSegment();
// The data segment: DS, ES and SS throughout the run.
uint16_t DataSegment();
// True when the data segments' limit has been lifted at the start: the
// processor is in real mode, not in virtual 8086 mode.
bool LimitsLifted();
// The offsets in the data segment that the heap may use: from the top of
// the stack to the end of the program's memory block, and within the
// segment's first 64 KB where the limits stay.
uint32_t HeapStart();
uint32_t HeapEnd();

// What the program says when the heap is full, with the reason where the
// limits stayed.
const char* OutOfMemoryMessage();

}  // namespace nameseek::runtime
