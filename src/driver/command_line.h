// The command line "nameseek text x:": the search text and the optional
// drive letter, taken from the DOS command tail.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "program/state.h"

namespace nameseek {

// What a usable command line says.
struct CommandLine {
  // The first word, upper-cased; never empty, never holding a blank.
  std::string search_text;
  // The first character of the second word, upper-cased; empty when there
  // is no second word.
  std::string drive_letter_text;
  // 1-based position of the first ":" in the command text; greater than 0
  // exactly when a drive is named. A second word without any colon (win c)
  // names its drive just as win c: does: the position is then where that
  // colon would stand.
  int colon_position = 0;
};

// What a command line asks for. Besides searching, the whole command line
// may be exactly one word that asks about the program, as every Linux
// command answers: "--help" the usage screen, "--version" the version
// line. With any other word beside it, such a word is a search text.
enum class Request { kSearch, kHelp, kVersionLine };

// What command tail `tail` asks for; the words are matched as typed, with
// the blanks around them trimmed.
Request RequestOf(std::string_view tail);

// Splits `tail`, upper-cased and with its blanks trimmed, at its first
// blank. Nothing when the usage screen is due: an empty command text, or
// a colon in a command text of one word. Only the space is a blank.
std::optional<CommandLine> ParseCommandTail(std::string_view tail);

// Reads the machine's command tail into `program`'s state; shows the usage
// screen, which ends the program, when the command line cannot be used or
// asks for it. A command line that asks for the version writes
// "nameseek 1.3d" and a line end to standard output and ends the program.
void ReadCommandLine(Program& program);

}  // namespace nameseek
