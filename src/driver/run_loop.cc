#include "driver/run_loop.h"

#include <string>

#include "driver/cdrom_question.h"
#include "driver/completion.h"
#include "drives/drive_type.h"
#include "machine/drive_number.h"
#include "search/walk.h"

namespace nameseek {
namespace {

bool DriveIsNamed(const State& state) { return state.colon_position > 0; }

void Announce(Program& program) {
  Screen& screen = program.console.screen;
  State& state = program.state;
  screen.EndLine();
  if (!DriveIsNamed(state)) {
    screen.Write("Searching for ");
    screen.Write(state.search_text);
    screen.EndLine();
    return;
  }
  screen.Write("Searching ");
  screen.Write(state.drive_letter_text);
  screen.Write(": for ");
  screen.Write(state.search_text);
  screen.EndLine();
  state.drive_table.fill(0);
  // The survey has let only the letters A to Z through.
  if (const int drive = DriveNumberOfText(state.drive_letter_text)) state.drive_table[drive] = 1;
}

// A counted line on the output stream: `text`, then the line end.
void WriteCountedLine(Program& program, const std::string& text) {
  program.console.out.Write(text);
  program.console.out.EndLine();
  ++program.state.output_row_counter;
}

// False when the drive is to be passed over.
bool ShouldSearchRemoteDrive(Program& program) {
  State& state = program.state;
  program.console.out.EndLine();  // not counted
  if (DriveIsNamed(state)) return true;
  if (state.current_drive == state.cdrom_drive_name) {
    return AskCdromQuestion(program, state.current_drive);
  }
  WriteCountedLine(program, "Skipping network drive " + state.current_drive);
  return false;
}

void SearchDrive(Program& program, int remote_flag) {
  State& state = program.state;
  if (!DriveIsNamed(state)) {
    WriteCountedLine(program, "");
    const char* kind = remote_flag == 0 ? "local" : "CD-ROM";
    WriteCountedLine(program, std::string("Checking ") + kind + " drive " + state.current_drive);
  }
  int64_t directory_counter = 1;
  WalkDir(program, state.current_drive, directory_counter, state.search_text);
  WriteCountedLine(program, "");
}

void HandleDrive(Program& program, int drive) {
  State& state = program.state;
  state.current_drive = DriveIsNamed(state) ? state.drive_letter_text + ":" : DriveNameOf(drive);
  int remote_flag = 0;
  IsRemote(program.console, drive, remote_flag);
  if (remote_flag == 1 && !ShouldSearchRemoteDrive(program)) return;
  SearchDrive(program, remote_flag);
}

}  // namespace

void RunDrives(Program& program) {
  Announce(program);
  CdromInfo(program.console, program.state.cdrom_drive_name);
  program.state.output_row_counter = program.console.screen.CursorRow();
  // A named A: or B: is searched too; the survey of all drives flags none
  // below C:.
  for (int drive = kFirstDrive; drive <= kLastDrive; ++drive) {
    if (program.state.drive_table[drive] == 0) continue;
    HandleDrive(program, drive);
  }
  ReportCompletion(program);
}

}  // namespace nameseek
