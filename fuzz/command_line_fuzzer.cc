// Fuzzes the command line: the input is the DOS command tail. The parser's
// result must keep its promises, and the whole program, run on the
// scripted test machine with that tail, must come to its normal end.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "code_page/code_page.h"
#include "driver/command_line.h"
#include "driver/run.h"
#include "fuzz/fuzz_check.h"
#include "test_machine/test_machine.h"

namespace nameseek {
namespace {

constexpr char kBlank = ' ';

// The command text: upper-cased, blanks trimmed at both ends.
std::string CommandText(std::string_view tail) {
  std::string text = UpperCase(tail);
  const size_t first = text.find_first_not_of(kBlank);
  if (first == std::string::npos) return {};
  const size_t last = text.find_last_not_of(kBlank);
  return text.substr(first, last - first + 1);
}

size_t CharacterLength(std::string_view text) {
  size_t pos = 0;
  DecodeCharacter(text, pos);
  return pos;
}

void CheckParse(std::string_view tail) {
  const std::string text = CommandText(tail);
  const bool has_blank = text.find(kBlank) != std::string::npos;
  const bool usage_due = text.empty() || (!has_blank && text.find(':') != std::string::npos);
  const std::optional<CommandLine> line = ParseCommandTail(tail);
  FUZZ_CHECK(line.has_value() != usage_due, "the usage screen comes exactly when it is due");
  if (!line) return;

  FUZZ_CHECK(!line->search_text.empty(), "the search text is never empty");
  FUZZ_CHECK(line->search_text.find(kBlank) == std::string::npos, "the search text holds no blank");
  FUZZ_CHECK(text.starts_with(line->search_text), "the search text is the first word");
  FUZZ_CHECK(line->search_text == UpperCase(line->search_text), "the search text is upper case");
  if (!has_blank) {
    FUZZ_CHECK(line->search_text == text, "one word is the whole search text");
    FUZZ_CHECK(line->drive_letter_text.empty() && line->colon_position == 0,
               "one word names no drive");
    return;
  }
  const std::string_view letter = line->drive_letter_text;
  FUZZ_CHECK(!letter.empty() && CharacterLength(letter) == letter.size(),
             "the drive letter text is one character");
  FUZZ_CHECK(letter != " ", "the drive letter is not a blank");
  FUZZ_CHECK(line->colon_position > 0, "a second word names a drive");
  FUZZ_CHECK(static_cast<size_t>(line->colon_position) <= text.size() + 1,
             "the colon position lies in the command text or just after it");
}

// A machine with a local drive that has a few files, a network drive and
// a CD-ROM drive; one key waits, for the CD-ROM question.
void Script(TestMachine& machine, std::string_view tail) {
  machine.SetCommandTail(std::string(tail));
  machine.AddDrive(3, MakeDrive(8, 1000, 250));
  machine.AddFile(3, "WIN.TXT", 0x20, 0x1689, 0x2800, 413);
  machine.AddDirectory(3, "DOS");
  machine.AddFile(3, "DOS\\EDIT.COM", 0x21, 0, 0, 0);
  machine.AddEntryIn(3, "DOS", "A:B\\*?.TXT");
  TestDrive remote = MakeDrive(8, 1000, 250);
  remote.device_attributes = 0x9000;
  machine.AddDrive(4, remote);
  machine.AddDrive(5, remote);
  machine.AddFile(5, "DISC.TXT");
  machine.SetMscdex(MscdexAnswer{0xFF, 1, 4});  // E:
  machine.PushKey("Y");
}

void CheckRun(std::string_view tail) {
  TestMachine machine;
  Script(machine, tail);
  FUZZ_CHECK(RunProgram(machine) == 0, "every end has exit status 0");
  FUZZ_CHECK(machine.process_ended(), "the process ends");
  FUZZ_CHECK(!machine.cursor_hidden(), "the cursor shows again at the end");
  const std::string& out = machine.standard_output();
  const Request request = RequestOf(tail);
  if (request == Request::kVersionLine) {
    // The one line a Linux command gives for --version, read by scripts.
    FUZZ_CHECK(out == "nameseek 1.3d\n", "--version writes its one line alone");
  } else {
    FUZZ_CHECK(out.empty() || out.ends_with("\r\n"), "standard output ends with a line end");
  }
  if (!ParseCommandTail(tail) || request == Request::kHelp) {
    FUZZ_CHECK(out.empty(), "the usage screen writes no stream");
  }
}

}  // namespace
}  // namespace nameseek

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view tail(reinterpret_cast<const char*>(data), size);
  nameseek::CheckParse(tail);
  nameseek::CheckRun(tail);
  return 0;
}
