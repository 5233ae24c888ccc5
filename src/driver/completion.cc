/*
 * Turns the stored start time and the current tick count into a rounded number of seconds, splits
 * it into minutes and seconds, writes one line and ends the program.
 */
#include "driver/completion.h"

#include <cmath>

#include "console/fields.h"
#include "driver/start_up_state.h"
#include "machine/program_end.h"

namespace nameseek {
namespace {

constexpr double kSecondsPerDay = 86400;

}  // namespace

int64_t ElapsedSeconds(float start, float now) {
  double elapsed = double{now} - double{start};
  // From 86390 to 5 the difference is -86385, which becomes 15. Only one midnight is allowed for.
  if (elapsed < 0) elapsed += kSecondsPerDay;
  // The default rounding mode takes a half to the even neighbour.
  return static_cast<int64_t>(std::nearbyint(elapsed));
}

void ReportCompletion(Program& program) {
  Console& console = program.console;
  const float now = TimeOfDay(console.machine.TickCount());
  int64_t seconds = ElapsedSeconds(program.state.start_time, now);
  const int64_t minutes = seconds / 60;
  seconds -= 60 * minutes;
  const std::string seconds_text = SecondsText(seconds);

  console.screen.SetColours(7, 0);
  // One formatter serves the whole line, because each call takes up the mask where the previous
  // one stopped.
  MaskFormatter line("&##&&");
  console.out.Write(line.Text("Complete in "));
  console.out.Write(line.Number(minutes));
  console.out.Write(line.Text(":"));
  console.out.Write(line.Text(seconds_text));
  console.out.EndLine();
  EndProgram();
}

}  // namespace nameseek
