#include "driver/run.h"

#include "console/start_up_and_end.h"
#include "driver/banner.h"
#include "driver/command_line.h"
#include "driver/drive_survey.h"
#include "driver/run_loop.h"
#include "driver/start_up_state.h"
#include "machine/program_end.h"
#include "program/state.h"

namespace nameseek {
namespace {

// The main routine: it runs straight through and ends by EndProgram.
[[noreturn]] void RunMainRoutine(Program& program, const HostTexts& host) {
  SetStartUpState(program.state, program.console.machine.TickCount(), host);
  ReadCommandLine(program);
  ShowBanner(program);
  SurveyDrives(program);
  RunDrives(program);
}

}  // namespace

int RunProgram(Machine& machine, const HostTexts& host) {
  Program program(machine);
  bool check_failed = false;
  // Every end of the run comes to the normal end, a break met at a service
  // call of the start-up checks as well; only a failed check leaves the
  // screen as it was.
  RunToEnd(
      [&] {
        if (!PassStartUpChecks(machine)) {
          check_failed = true;
          EndProgram();
        }
        SetUpConsole(program.console);
        RunMainRoutine(program, host);
      },
      [&] {
        if (check_failed) {
          machine.EndProcess();
        } else {
          NormalEnd(program.console);
        }
      });
  return 0;
}

}  // namespace nameseek
