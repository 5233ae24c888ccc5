// The program's end where the build has exceptions: EndProgram unwinds the
// run to RunToEndOf.
#include "machine/program_end.h"

#include <stdexcept>

namespace nameseek {

void EndProgram() { throw ProgramEnd{}; }

void ProgramFault(const char* what) { throw std::invalid_argument(what); }

void RunToEndOf(void (*run)(void*), void (*end)(void*), void* context) {
  try {
    run(context);
  } catch (const ProgramEnd&) {
    // Every end of the run comes here.
  } catch (...) {
    end(context);
    throw;
  }
  end(context);
}

}  // namespace nameseek
