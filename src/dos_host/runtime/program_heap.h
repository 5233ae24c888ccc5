// The program's heap on DOS: the memory of the data segment above the
// stack, as far as the program's memory block reaches, set up on first use
// (static constructors may allocate before main runs).
#pragma once

#include "dos_host/runtime/heap.h"

namespace nameseek::runtime {

Heap& ProgramHeap();

}  // namespace nameseek::runtime
