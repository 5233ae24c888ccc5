// Ctrl+C and Ctrl+Break on the Windows console: the console's control
// handler sets the break latch, as Ctrl+Break does on the PC, so that the
// run ends through its normal end; closing the console window, logging
// off and shutting down ask the run to end at once.
#pragma once

namespace nameseek {

// Installs the control handler for the run; the destructor (or Restore)
// removes it. Only one may be alive at a time.
class ConsoleBreak {
 public:
  ConsoleBreak();
  ~ConsoleBreak();
  ConsoleBreak(const ConsoleBreak&) = delete;
  ConsoleBreak& operator=(const ConsoleBreak&) = delete;

  // Removes the handler; safe to call more than once. A close of the
  // console that came meanwhile may now end the process.
  void Restore();

 private:
  bool installed_ = false;
};

// Called on the control handler's thread after Ctrl+C or Ctrl+Break has
// latched the break (null: nothing is called): the run's thread may be
// held where the latch is never looked at. Set while no handler runs.
void SetBreakListener(void (*listener)());

// The break latch, as the control handler leaves it.
bool BreakLatchSet();
void ClearBreakLatch();
// Sets the latch as Ctrl+C would (for tests).
void LatchBreak();
// The console is closing (or the session ending): the run is asked to end,
// even where the break latch alone would wait for a key.
bool EndRequested();

}  // namespace nameseek
