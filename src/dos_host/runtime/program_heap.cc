/*
 * Gives each caller the same static heap; its size is 0 when HeapEnd() falls back to HeapStart().
 */
#include "dos_host/runtime/program_heap.h"

#include <cstdint>

#include "dos_host/runtime/program_memory.h"

namespace nameseek::runtime {

Heap& ProgramHeap() {
  static Heap heap;
  static bool ready = false;
  if (!ready) {
    const uint32_t start = HeapStart();
    heap.Reset(reinterpret_cast<void*>(static_cast<uintptr_t>(start)), HeapEnd() - start);
    ready = true;
  }
  return heap;
}

}  // namespace nameseek::runtime
