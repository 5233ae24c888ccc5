/*
 * Paints the usage text on a cleared screen, leaving row 1 blank, and never returns because
 * EndProgram ends the run.
 */
#include "driver/usage_screen.h"

#include "machine/program_end.h"

namespace nameseek {

void ShowUsageScreen(Screen& screen) {
  screen.Clear();
  screen.Position(2, 1);
  for (std::string_view line : kUsageLines) {
    screen.Write(line);
    screen.EndLine();
  }
  EndProgram();
}

}  // namespace nameseek
