#include "driver/command_line.h"

#include "code_page/code_page.h"
#include "console/text.h"
#include "driver/usage_screen.h"
#include "machine/program_end.h"
#include "machine/walk_hint.h"

namespace nameseek {
namespace {

std::string_view DropLeadingBlanks(std::string_view text) {
  const size_t first = text.find_first_not_of(kBlank);
  return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

// 1-based position of the first `c` in `text`, 0 when there is none.
int PositionOf(std::string_view text, char c) {
  const size_t at = text.find(c);
  return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

// The character (a whole UTF-8 sequence, or one stray byte) at the start
// of `text`.
std::string_view FirstCharacter(std::string_view text) {
  size_t end = 0;
  DecodeCharacter(text, end);
  return text.substr(0, end);
}

// The version line ends as a line of a command of the host does (on Linux
// its line feed alone, which scripts read and a carriage return would
// trip; on Windows CR LF).
[[noreturn]] void WriteVersionLine(Program& program) {
  const State& state = program.state;
  Machine& machine = program.console.machine;
  machine.DisplayOutput(state.program_name + " " + state.version);
  machine.DisplayOutput(state.version_line_end);
  EndProgram();
}

}  // namespace

Request RequestOf(std::string_view tail) {
  const std::string_view word = TrimBlanks(tail);
  if (word == "--help") return Request::kHelp;
  if (word == "--version") return Request::kVersionLine;
  return Request::kSearch;
}

std::optional<CommandLine> ParseCommandTail(std::string_view tail) {
  const std::string upper = UpperCase(DropLeadingBlanks(tail));
  const std::string_view text = TrimBlanks(upper);
  if (text.empty()) return std::nullopt;

  const int blank_position = PositionOf(text, kBlank);
  CommandLine line;
  line.colon_position = PositionOf(text, ':');
  if (blank_position == 0) {
    if (line.colon_position > 0) return std::nullopt;
    line.search_text = text;
    return line;
  }

  line.search_text = text.substr(0, static_cast<size_t>(blank_position - 1));
  // The text has no blanks at its end, so a non-blank follows the first one.
  const std::string_view second_word =
      DropLeadingBlanks(text.substr(static_cast<size_t>(blank_position)));
  line.drive_letter_text = FirstCharacter(second_word);
  if (line.colon_position == 0) {
    const size_t letter_at = text.size() - second_word.size();
    line.colon_position = static_cast<int>(letter_at + line.drive_letter_text.size()) + 1;
  }
  return line;
}

void ReadCommandLine(Program& program) {
  const std::string tail = program.console.machine.CommandTail();
  switch (RequestOf(tail)) {
    case Request::kHelp:
      ShowUsageScreen(program.console.screen);
    case Request::kVersionLine:
      WriteVersionLine(program);
    case Request::kSearch:
      break;
  }
  const std::optional<CommandLine> line = ParseCommandTail(tail);
  if (!line) ShowUsageScreen(program.console.screen);
  program.state.search_text = line->search_text;
  program.state.drive_letter_text = line->drive_letter_text;
  program.state.colon_position = line->colon_position;
  program.console.machine.HintWalk(WalkHint{program.state.search_text});
}

}  // namespace nameseek
