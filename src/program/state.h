// The program's global state, created at start-up and kept for the whole
// run, and the bundle that every stage of the run works on.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "console/console.h"
#include "machine/drive_number.h"
#include "machine/machine.h"
#include "program/day_seconds.h"
#include "program/directory_table.h"
#include "program/file_list.h"
#include "program/find_operations.h"

namespace nameseek {

struct State {
  // Letters of attribute bits 0 to 5: r h s v d a.
  std::array<std::string, 6> attribute_letters;
  // Paths of the directories being walked on a drive, and the names their
  // scans returned.
  DirectoryTable directory_table;
  // One directory's ordinary files, from slot 1 on; reused from directory
  // to directory.
  FileList file_list;
  // Time of day at start-up, seconds since midnight.
  DaySeconds start_time;
  std::string program_name;
  std::string author_name;
  std::string version;
  std::string contact_address;
  // The line end of the version line, the host's.
  std::string version_line_end;
  std::string cdrom_drive_name;
  // The screen row that the output stream has reached, by counting.
  int64_t output_row_counter = 0;
  // Slots 3 (C:) to 26 (Z:); 1 means the drive is searched.
  DriveTable<int> drive_table{};
  std::string search_text;
  std::string drive_letter_text;
  int colon_position = 0;
  // Drive letter and colon of the drive being searched.
  std::string current_drive;
  // Size of the file of the hit line being written.
  int64_t hit_size = 0;
};

struct Program {
  explicit Program(Machine& m) : console(m), finder(m) {}

  Console console;
  FindOperations finder;
  State state;
};

}  // namespace nameseek
