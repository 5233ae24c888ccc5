/*
 * Overwrites the fields it sets with their values for the start of a run, whatever they held
 * before.
 */
#include "driver/start_up_state.h"

namespace nameseek {

// About 18.2065 ticks a second.
DaySeconds TimeOfDay(uint32_t ticks) { return DaySeconds::OfTicks(ticks); }

void SetStartUpState(State& state, uint32_t ticks, const HostTexts& host) {
  state.attribute_letters = {"r", "h", "s", "v", "d", "a"};
  state.directory_table.Clear();
  state.start_time = TimeOfDay(ticks);
  state.program_name = kProgramName;
  state.author_name = kAuthorName;
  state.version = kVersion;
  state.contact_address = host.contact_address;
  state.version_line_end = host.version_line_end;
  // CdromInfo writes a name only when it finds a drive, so an empty one has to stand first.
  state.cdrom_drive_name.clear();
  state.output_row_counter = 0;
  state.drive_table.fill(0);
}

}  // namespace nameseek
