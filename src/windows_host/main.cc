// nameseek: finds files by a piece of their path, on the Windows console.
#include <windows.h>

#include <exception>
#include <string>

#include "driver/run.h"
#include "machine/program_end.h"
#include "windows_host/windows_host.h"

namespace {

void Complain(const std::string& what) {
  const std::string line = "nameseek: " + what + "\r\n";
  HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  DWORD written = 0;
  if (error != nullptr && error != INVALID_HANDLE_VALUE) {
    WriteFile(error, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  }
}

}  // namespace

int main() {
  try {
    nameseek::WindowsHost host;
    int status = 0;
    try {
      status = nameseek::RunProgram(host, nameseek::kWindowsTexts);
    } catch (const nameseek::ProgramEnd&) {
      // A break that came before the run had begun.
    }
    host.EndProcess();
    return host.ExitStatus(status);
  } catch (const std::exception& e) {
    // The host is gone by now: the console has been given back.
    Complain(e.what());
    return nameseek::kExitFailed;
  }
}
