/*
 * Checks that start-up overwrites values left in the state, and that tick counts turn into the
 * right seconds.
 */
#include "driver/start_up_state.h"

#include <gtest/gtest.h>

namespace nameseek {
namespace {

TEST(StartUpStateTest, EverythingHasItsStartValue) {
  State state;
  // What an earlier use might have left.
  state.cdrom_drive_name = "E:";
  // Nonzero leftovers make the later checks for 0 meaningful; a fresh State alone might pass them
  // without any reset.
  state.output_row_counter = 40;
  state.drive_table.fill(1);

  // 1800B0h ticks make one day, so half of them, 786,520, must give 43,200 seconds.
  SetStartUpState(state, 0x1800B0 / 2);

  EXPECT_EQ(state.attribute_letters, (std::array<std::string, 6>{"r", "h", "s", "v", "d", "a"}));
  EXPECT_EQ(state.directory_table.kept(), 0u);
  EXPECT_EQ(state.program_name, "nameseek");
  EXPECT_EQ(state.author_name, "Dana R. Holcom");
  EXPECT_EQ(state.version, "1.3d");
  EXPECT_EQ(state.contact_address, "see man nameseek");
  EXPECT_EQ(state.version_line_end, "\n");
  EXPECT_EQ(state.cdrom_drive_name, "");
  EXPECT_EQ(state.output_row_counter, 0);
  for (int slot : state.drive_table) EXPECT_EQ(slot, 0);
  // Half a day of ticks is noon.
  EXPECT_NEAR(state.start_time, 43200.0f, 0.01f);
}

TEST(StartUpStateTest, TimeOfDayCountsTicksOfTheBiosClock) {
  struct Case {
    uint32_t ticks;
    float seconds;
  };
  // 182 ticks x 0.0549255 is about 9.9964 seconds, and the last case is a full day of 86,400.
  for (const Case& c : {Case{0, 0.0f}, Case{182, 9.9964f}, Case{0x1800B0, 86400.0f}}) {
    EXPECT_NEAR(TimeOfDay(c.ticks), c.seconds, 0.01f) << c.ticks;
  }
}

}  // namespace
}  // namespace nameseek
