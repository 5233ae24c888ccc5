// nameseek: finds files by a piece of their path, on DOS itself.
#include "driver/banner_texts.h"
#include "driver/run.h"
#include "dos_host/dos_host.h"

namespace {

// The README.TXT of the DOS zip says how to use it.
constexpr nameseek::HostTexts kDosTexts{"see README.TXT beside NAMESEEK.EXE", "\r\n"};

}  // namespace

int main() {
  nameseek::dos_host::DosHost host;
  const int status = nameseek::RunProgram(host, kDosTexts);
  host.EndProcess();
  return status;
}
