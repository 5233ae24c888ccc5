// nameseek: finds files by a piece of their path, on the Linux host.
#include <malloc.h>
#include <unistd.h>

#include <exception>
#include <string>

#include "driver/command_line.h"
#include "driver/run.h"
#include "linux_host/command_tail.h"
#include "linux_host/drives/linux_drives.h"
#include "linux_host/linux_host.h"

namespace {

// Exit status for a drive map that cannot be used.
constexpr int kBadDriveMap = 2;

// The walk's listings come and go at the top of the heap: kept, with room
// to grow, its pages are touched once rather than given back to the kernel
// and faulted in again for the next directory. The read-ahead's threads
// share one heap besides: one each would keep what each once held
// (bench/README.md: peak memory).
void KeepTheHeap() {
  constexpr int kTopPad = 32 << 20;
  constexpr int kTrimThreshold = 256 << 20;
  constexpr int kHeaps = 8;
  mallopt(M_TOP_PAD, kTopPad);
  mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
  mallopt(M_ARENA_MAX, kHeaps);
}

void Complain(const std::string& what) {
  const std::string line = "nameseek: " + what + "\n";
  if (write(STDERR_FILENO, line.data(), line.size()) < 0) {
    // Nowhere else to say it.
  }
}

// A question about the program touches no drive, and the version line not
// even the terminal.
nameseek::HostNeeds NeedsOf(int argc, char** argv) {
  switch (nameseek::RequestOf(nameseek::CommandTailOf(argc, argv))) {
    case nameseek::Request::kHelp:
      return nameseek::HostNeeds::kTerminal;
    case nameseek::Request::kVersionLine:
      return nameseek::HostNeeds::kStandardOutput;
    case nameseek::Request::kSearch:
      break;
  }
  return nameseek::HostNeeds::kDrivesAndTerminal;
}

}  // namespace

int main(int argc, char** argv) {
  KeepTheHeap();
  try {
    nameseek::LinuxHost host(argc, argv, NeedsOf(argc, argv));
    const int status = nameseek::RunProgram(host, nameseek::kLinuxTexts);
    host.EndProcess();
    return host.ExitStatus(status);
  } catch (const nameseek::DriveMapError& e) {
    Complain(e.what());
    return kBadDriveMap;
  } catch (const std::exception& e) {
    // The host is gone by now: the terminal has been given back.
    Complain(e.what());
    return nameseek::kExitFailed;
  }
}
