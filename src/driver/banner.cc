/*
 * Paints the banner from texts held in the program's state, each written at a fixed column of its
 * row.
 */
#include "driver/banner.h"

namespace nameseek {
namespace {

constexpr int kOutputStreamNumber = 1;
constexpr int kNameColumn = 1;
constexpr int kAuthorColumn = 33;
// An 80-column row has room for six characters from here.
constexpr int kVersionColumn = 75;
constexpr int kContactColumn = 26;

}  // namespace

void ShowBanner(Program& program) {
  Console& console = program.console;
  const State& state = program.state;
  console.out.Open("cons:", kOutputStreamNumber);
  Screen& screen = console.screen;
  // Set before the clear, so that the blanked cells take these colours too.
  screen.SetColours(7, 0);
  screen.Clear();
  screen.Position(1, kNameColumn);
  screen.Write(state.program_name);
  screen.Position(1, kAuthorColumn);
  screen.Write(state.author_name);
  screen.Position(1, kVersionColumn);
  screen.Write(state.version);
  screen.EndLine();
  screen.Position(2, kContactColumn);
  screen.Write(state.contact_address);
  screen.EndLine();
}

}  // namespace nameseek
