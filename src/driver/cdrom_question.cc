#include "driver/cdrom_question.h"

#include <chrono>
#include <thread>

#include "code_page/code_page.h"
#include "console/keyboard.h"

namespace nameseek {
namespace {

// The last row the question may start above: it assumes a 25-row screen.
constexpr int64_t kLastCounterRow = 23;
constexpr int kQuestionRow = 24;
constexpr auto kKeyPollPause = std::chrono::milliseconds(10);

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

// Polls until a key is waiting, with no time-out, then reads it.
std::string WaitForKey(Keyboard& keyboard) {
  while (!keyboard.KeyWaiting()) std::this_thread::sleep_for(kKeyPollPause);
  return keyboard.ReadKey();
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
  const std::string answer = UpperCase(WaitForKey(console.keyboard));
  screen.Write(answer);
  screen.EndLine();
  screen.SetColours(7, 0);
  return answer == "Y";
}

}  // namespace nameseek
