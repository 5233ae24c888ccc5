// The way every end of the program is reached. The program's run goes
// through RunToEnd; wherever the run stops (the usage screen, an error
// message, the break latch, a closed standard output) EndProgram leaves it,
// and RunToEnd then runs the program's normal end.
//
// Two builds define these, each in a file of its own: where the build has
// exceptions (the hosts, program_end.cc), EndProgram throws ProgramEnd and
// RunToEnd catches it, unwinding the run; the DOS build has none
// (no_unwind/program_end.cc): there EndProgram jumps back to RunToEnd,
// leaving the locals of the run behind (the process ends soon after, and
// DOS takes back its memory). Whatever the run holds that must be given
// back lives in the machine and the console, never in a local.
#pragma once

namespace nameseek {

// What EndProgram throws where the build has exceptions.
struct ProgramEnd {};

// Ends the run: returns to the RunToEnd that runs it. Called only within
// that run.
[[noreturn]] void EndProgram();

// A fault of the program's own code (a call that breaks its precondition):
// where the build has exceptions, std::invalid_argument with `what`; on the
// DOS build every run it lies in ends as by EndProgram, each after its
// end, and `what` is kept for the entry point (no_unwind/program_fault.h).
[[noreturn]] void ProgramFault(const char* what);

// Runs `run(context)`, then `end(context)`, however the run ends: by
// returning or by EndProgram. Where the build has exceptions, any other
// exception leaving the run passes on after `end` has run.
void RunToEndOf(void (*run)(void*), void (*end)(void*), void* context);

// RunToEndOf for two callables.
template <typename Run, typename End>
void RunToEnd(Run&& run, End&& end) {
  struct Routines {
    Run& run;
    End& end;
  } routines{run, end};
  RunToEndOf([](void* r) { static_cast<Routines*>(r)->run(); },
             [](void* r) { static_cast<Routines*>(r)->end(); }, &routines);
}

}  // namespace nameseek
