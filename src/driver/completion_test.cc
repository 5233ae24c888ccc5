/*
 * Checks the rounding of elapsed time directly on pairs of day times, then the whole report on a
 * scripted machine. The report cases set the clock, take the start-up state at that tick, move the
 * clock and run the report, so the printed time follows from the two tick counts alone.
 */
#include "driver/completion.h"

#include <gtest/gtest.h>

#include "driver/driver_test_support.h"
#include "test_machine/case_name_test_util.h"

namespace nameseek {
namespace {

using testing_support::ProgramTest;

// 1,573,040 ticks over 86,400 s are about 18.2 a second, so the 182 and 91 ticks of the midnight
// case are about 10 s and 5 s.
constexpr uint32_t kTicksPerDay = 0x1800B0;

TEST(ElapsedSecondsTest, RoundsHalfToEven) {
  struct Case {
    float start, now;
    int64_t seconds;
  };
  // Halves go to the even neighbour: 0.5, 1.5 and 2.5 give 0, 2 and 2. From 86390 to 5 there are
  // 10 s before midnight and 5 after.
  const Case cases[] = {
      {100.0f, 100.4f, 0},
      {0.5f, 60.0f, 60},
      {10.0f, 197.0f, 187},
      {0.0f, 0.5f, 0},
      {0.0f, 1.5f, 2},
      {0.0f, 2.5f, 2},
      {1000.0f, 1000.6f, 1},
      {0.0f, 40000.0f, 40000},
      // The clock went back to 0 at midnight.
      {86390.0f, 5.0f, 15},
      {86399.5f, 0.0f, 0},
      {43200.0f, 43199.0f, 86399},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ElapsedSeconds(c.start, c.now), c.seconds) << c.start << " " << c.now;
  }
}

struct CompletionCase {
  uint32_t start_ticks, end_ticks;
  const char* line;
};

class CompletionTest : public ProgramTest, public ::testing::WithParamInterface<CompletionCase> {};

TEST_P(CompletionTest, WritesMinutesAndSecondsOnTheStream) {
  const CompletionCase& c = GetParam();
  machine.SetTicks(c.start_ticks);
  SetStartUpState(state, machine.TickCount());
  machine.SetTicks(c.end_ticks);
  console.out.Open("cons:", 1);
  // Colours other than 7 on 0, so that the 0x07 below can only come from the report.
  screen.SetColours(14, 0);
  const int64_t counter = state.output_row_counter;

  EXPECT_THROW(ReportCompletion(program), ProgramEnd);

  EXPECT_EQ(machine.standard_output(), std::string(c.line) + "\r\n");
  EXPECT_EQ(screen.attribute(), 0x07);
  EXPECT_EQ(state.output_row_counter, counter);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, CompletionTest,
    ::testing::Values(CompletionCase{1000, 1007, "Complete in  0:00"},         // 0.38 s
                      CompletionCase{1000, 1000 + 3405, "Complete in  3:07"},  // 187.02 s
                      CompletionCase{0, 546, "Complete in  0:30"},             // 29.99 s
                      CompletionCase{0, 1092, "Complete in  1:00"},            // 59.98 s
                      CompletionCase{0, 109240, "Complete in %100:00"},        // 6000.06 s
                      CompletionCase{0, 728264, "Complete in %666:40"},        // beyond 32767 s
                      // Across midnight: 182 ticks before it, 91 after.
                      CompletionCase{kTicksPerDay - 182, 91, "Complete in  0:15"}),
    [](const ::testing::TestParamInfo<CompletionCase>& case_info) {
      using testing_support::NumberName;
      return "Ticks" + NumberName(case_info.param.start_ticks) + "To" +
             NumberName(case_info.param.end_ticks);
    });

}  // namespace
}  // namespace nameseek
