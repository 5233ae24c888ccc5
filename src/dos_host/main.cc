// nameseek: finds files by a piece of their path, on DOS itself.
#include "dos_host/dos_host.h"
#include "driver/banner_texts.h"
#include "driver/run.h"
#include "machine/no_unwind/program_fault.h"

namespace {

// The README.TXT of the DOS zip says how to use it.
constexpr nameseek::HostTexts kDosTexts{"see README.TXT beside NAMESEEK.EXE", "\r\n"};

}  // namespace

// A freestanding build gives main no special name: the start-up code
// calls it by its C name.
extern "C" int main() {
  nameseek::dos_host::DosHost host;
  const int status = nameseek::RunProgram(host, kDosTexts);
  host.EndProcess();
  // A fault of the program's own code is no success: reported as the
  // hosts report it, once the normal end has given everything back.
  if (const char* fault = nameseek::TakeProgramFault()) host.EndOnFailure(fault);
  return status;
}
