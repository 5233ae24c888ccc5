/*
 * Reads the clock once, turns the time since the start into minutes and leftover seconds, writes
 * them through one formatter and ends the program.
 */
#include "driver/completion.h"

#include "console/fields.h"
#include "driver/start_up_state.h"
#include "machine/program_end.h"

namespace nameseek {
int64_t ElapsedSeconds(DaySeconds start, DaySeconds now) { return ElapsedWholeSeconds(start, now); }

void ReportCompletion(Program& program) {
  Console& console = program.console;
  const DaySeconds now = TimeOfDay(console.machine.TickCount());
  int64_t seconds = ElapsedSeconds(program.state.start_time, now);
  const int64_t minutes = seconds / 60;
  // For 187 s the minutes are 3, and 187 - 180 leaves 7 for the seconds.
  seconds -= 60 * minutes;
  const std::string seconds_text = SecondsText(seconds);

  console.screen.SetColours(7, 0);
  MaskFormatter line("&##&&");
  console.out.Write(line.Text("Complete in "));
  console.out.Write(line.Number(minutes));
  console.out.Write(line.Text(":"));
  console.out.Write(line.Text(seconds_text));
  console.out.EndLine();
  EndProgram();
}

}  // namespace nameseek
