// What the C++ language and library need from their runtime, for the
// program on DOS: operator new and delete on the program's heap, the
// library's error reports as the program's orderly end, and the few ABI
// functions that static objects and abstract classes call.
#include <bits/functexcept.h>

#include <cstddef>
#include <cstdlib>
#include <new>

#include "dos_host/runtime/program_heap.h"
#include "dos_host/runtime/program_memory.h"
#include "dos_host/runtime/runtime_failure.h"

using nameseek::runtime::EndOnRuntimeFailure;
using nameseek::runtime::ProgramHeap;

namespace {

void* AllocateOrEnd(size_t bytes) {
  void* block = ProgramHeap().Allocate(bytes);
  if (block == nullptr) EndOnRuntimeFailure(nameseek::runtime::OutOfMemoryMessage());
  return block;
}

}  // namespace

void* operator new(size_t bytes) { return AllocateOrEnd(bytes); }
void* operator new[](size_t bytes) { return AllocateOrEnd(bytes); }
void* operator new(size_t bytes, const std::nothrow_t&) noexcept {
  return ProgramHeap().Allocate(bytes);
}
void* operator new[](size_t bytes, const std::nothrow_t&) noexcept {
  return ProgramHeap().Allocate(bytes);
}
void operator delete(void* block) noexcept { ProgramHeap().Free(block); }
void operator delete[](void* block) noexcept { ProgramHeap().Free(block); }
void operator delete(void* block, size_t) noexcept { ProgramHeap().Free(block); }
void operator delete[](void* block, size_t) noexcept { ProgramHeap().Free(block); }

namespace std {

const nothrow_t nothrow{};

void __throw_bad_alloc() { EndOnRuntimeFailure(nameseek::runtime::OutOfMemoryMessage()); }
void __throw_bad_array_new_length() {
  EndOnRuntimeFailure(nameseek::runtime::OutOfMemoryMessage());
}
void __throw_length_error(const char* what) { EndOnRuntimeFailure(what); }
void __throw_logic_error(const char* what) { EndOnRuntimeFailure(what); }
void __throw_out_of_range(const char* what) { EndOnRuntimeFailure(what); }
void __throw_out_of_range_fmt(const char* what, ...) { EndOnRuntimeFailure(what); }
void __throw_invalid_argument(const char* what) { EndOnRuntimeFailure(what); }
void __throw_bad_function_call() { EndOnRuntimeFailure("bad function call"); }

}  // namespace std

extern "C" {

// Static objects are never destroyed: the program leaves to DOS.
void* __dso_handle = nullptr;
int __cxa_atexit(void (*)(void*), void*, void*) { return 0; }
void __cxa_pure_virtual() { EndOnRuntimeFailure("pure virtual call"); }
void abort() { EndOnRuntimeFailure("internal error"); }

}  // extern "C"
