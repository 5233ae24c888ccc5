#include "driver/cdrom_question.h"

#include "code_page/code_page.h"
#include "console/keyboard.h"

namespace nameseek {
namespace {

// The last row the question may start above: it assumes a 25-row screen.
constexpr int64_t kLastCounterRow = 23;
constexpr int kQuestionRow = 24;

// Puts the cursor where the output stream has got to, when the stream has
// gone below it.
void PlaceBelowStreamOutput(Screen& screen, int64_t output_row_counter) {
  if (screen.CursorRow() >= output_row_counter) return;
  if (output_row_counter > kLastCounterRow) {
    screen.Position(kQuestionRow, 1);
  } else {
    screen.Position(static_cast<int>(output_row_counter) + 1, std::nullopt);
  }
}

// Polls until a key is waiting, with no time-out, the machine idling
// between two polls, then reads it.
std::string WaitForKey(Console& console) {
  while (!console.keyboard.KeyWaiting()) console.machine.Idle();
  return console.keyboard.ReadKey();
}

}  // namespace

bool AskCdromQuestion(Program& program, const std::string& drive) {
  Console& console = program.console;
  Screen& screen = console.screen;
  Beep(console.machine);
  screen.SetColours(14, 0);
  PlaceBelowStreamOutput(screen, program.state.output_row_counter);
  screen.EndLine();
  screen.Write("Searching CD-ROM drive ");
  screen.Write(drive);
  screen.Write(" will take several minutes.");
  screen.EndLine();
  screen.Write("        Attempt search anyway? (Y/N) ");
  const std::string answer = UpperCase(WaitForKey(console));
  screen.Write(answer);
  screen.EndLine();
  screen.SetColours(7, 0);
  return answer == "Y";
}

}  // namespace nameseek
