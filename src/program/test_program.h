// Test support for the search and report tests: the program on a test
// machine with drive C:, its output stream open, and a short way to build
// a directory tree and to read back the lines the program wrote.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "machine/drive_number.h"
#include "machine/dta.h"
#include "program/state.h"
#include "test_machine/test_machine.h"

namespace nameseek {

// Packs a date and a time the way a directory entry keeps them.
inline uint16_t DosDate(int year, int month, int day) {
  return static_cast<uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}
inline uint16_t DosTime(int hours, int minutes, int seconds = 0) {
  return static_cast<uint16_t>((hours << 11) | (minutes << 5) | (seconds / 2));
}

struct TestProgram {
  TestMachine machine;
  Program program{machine};

  TestProgram() {
    machine.AddDrive(kDriveC, MakeDrive(8, 1000, 500));
    program.console.out.Open("cons:", 1);
    program.state.attribute_letters = {"r", "h", "s", "v", "d", "a"};
    program.state.current_drive = "C:";
  }

  // Adds entries to drive C: in the order given, each a path below the
  // root: "D1\" is a directory, anything else an archive file.
  void Add(std::initializer_list<std::string_view> entries) {
    for (std::string_view e : entries) {
      if (!e.empty() && e.back() == '\\') {
        machine.AddDirectory(kDriveC, e.substr(0, e.size() - 1));
      } else {
        machine.AddFile(kDriveC, e);
      }
    }
  }

  // Standard output split into lines at CR LF (a last line without its end
  // is kept as it is).
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    std::string_view rest = machine.standard_output();
    while (!rest.empty()) {
      const size_t end = rest.find("\r\n");
      lines.emplace_back(rest.substr(0, end));
      if (end == std::string_view::npos) break;
      rest.remove_prefix(end + 2);
    }
    return lines;
  }

  // The path of every hit line: the line up to its first blank.
  std::vector<std::string> HitPaths() const {
    std::vector<std::string> paths;
    for (const std::string& line : Lines()) paths.push_back(line.substr(0, line.find(' ')));
    return paths;
  }
};

}  // namespace nameseek
