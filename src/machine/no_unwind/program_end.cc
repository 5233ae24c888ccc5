// The program's end where the build has no exceptions (the DOS build):
// EndProgram jumps back to the RunToEndOf that runs the program, with the
// compiler's own non-local jump, which needs no library. A fault ends the
// run the same way and is kept, then passes on to every enclosing run, as
// the hosts' exception does, for the entry point to report.
#include "machine/program_end.h"

#include "machine/no_unwind/program_fault.h"

namespace nameseek {
namespace {

// The jump buffer of the run in progress (the frame, the stack pointer and
// where to resume, as the compiler's builtins keep them); null outside a
// run.
void* (*run_in_progress)[5] = nullptr;

// The text of the fault on its way out of the runs; null when none is.
const char* pending_fault = nullptr;

}  // namespace

void EndProgram() {
  // Outside a run there is nowhere to go back to: a fault of the build.
  if (run_in_progress == nullptr) __builtin_trap();
  __builtin_longjmp(*run_in_progress, 1);
}

void ProgramFault(const char* what) {
  pending_fault = what;
  EndProgram();
}

const char* TakeProgramFault() {
  const char* fault = pending_fault;
  pending_fault = nullptr;
  return fault;
}

void RunToEndOf(void (*run)(void*), void (*end)(void*), void* context) {
  void* jump_buffer[5];
  void*(*outer)[5] = run_in_progress;
  run_in_progress = &jump_buffer;
  if (__builtin_setjmp(jump_buffer) == 0) run(context);
  run_in_progress = outer;
  end(context);
  // A fault ends the enclosing run too, after this run's end.
  if (pending_fault != nullptr && outer != nullptr) __builtin_longjmp(*outer, 1);
}

}  // namespace nameseek
