/*
 * Asks for the size of each drive from C: on, or of the one named drive, and writes a line for it
 * on the screen. The full survey also flags the drives it found in the state's drive table, which
 * the drive loop later reads; for a named drive the table is left alone. A named drive that fails
 * ends the program, while the full survey just passes over a missing one.
 */
#include "driver/drive_survey.h"

#include <string>

#include "console/fields.h"
#include "drives/disk_space.h"
#include "machine/drive_number.h"
#include "machine/program_end.h"

namespace nameseek {
namespace {

// The survey of all drives starts at C:, the first hard disk.
constexpr int kFirstSurveyedDrive = kDriveC;

[[noreturn]] void NamedDriveError(Screen& screen, const std::string& letter) {
  screen.EndLine();
  screen.Write("Error accessing drive ");
  screen.Write(letter);
  screen.Write(":");
  screen.EndLine();
  EndProgram();
}

void SurveyAllDrives(Program& program, DiskSpace& disk_space) {
  for (int drive = kFirstSurveyedDrive; drive <= kLastDrive; ++drive) {
    const DiskSpaceAnswer answer = disk_space.Query(drive);
    if (!answer.drive_exists) continue;
    program.state.drive_table[drive] = 1;
    const int64_t free_bytes = disk_space.FreeBytes(drive);
    WriteSizeLine(program.console.screen, answer.total_bytes, drive, free_bytes);
  }
}

void SurveyNamedDrive(Program& program, DiskSpace& disk_space) {
  const std::string& letter = program.state.drive_letter_text;
  const int drive = DriveNumberOfText(letter);
  // "@" would ask DOS for the current drive, and a digit or "[" for no
  // drive at all: only the letters name drives.
  if (drive == 0) NamedDriveError(program.console.screen, letter);
  const DiskSpaceAnswer answer = disk_space.Query(drive);
  // A drive that answers but reports no bytes is refused here as well, whereas the full survey
  // goes by `drive_exists` alone.
  if (answer.total_bytes == 0) NamedDriveError(program.console.screen, letter);
  const int64_t free_bytes = disk_space.FreeBytes(drive);
  WriteSizeLine(program.console.screen, answer.total_bytes, drive, free_bytes);
}

}  // namespace

void WriteSizeLine(Screen& screen, int64_t total_bytes, int drive, int64_t free_bytes) {
  // The mask has one number field and three text fields, used up in the order of the calls below;
  // reordering the writes means changing the mask too.
  MaskFormatter total("#,###,###,###&&&");
  screen.Write(total.Number(total_bytes));
  screen.Write(total.Text(" total bytes on drive "));
  screen.Write(total.Text(std::string(1, DriveLetterOf(drive))));
  screen.Write(total.Text(":"));
  // A second mask, because this half starts with a text, the four blanks, before its number.
  MaskFormatter free("&#,###,###,###&");
  screen.Write(free.Text("    "));
  screen.Write(free.Number(free_bytes));
  screen.Write(free.Text(" bytes available"));
  screen.EndLine();
}

void SurveyDrives(Program& program) {
  DiskSpace disk_space(program.console);
  if (program.state.drive_letter_text.empty()) {
    SurveyAllDrives(program, disk_space);
  } else {
    SurveyNamedDrive(program, disk_space);
  }
}

}  // namespace nameseek
