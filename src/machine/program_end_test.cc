/*
 * Exercises the exception-based end of a run: the end routine follows a run cut short, and foreign
 * exceptions still reach the caller.
 */
#include "machine/program_end.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace nameseek {
namespace {

TEST(ProgramEndTest, EndProgramUnwindsToTheRunThenTheEndRuns) {
  std::string steps;
  RunToEnd(
      [&] {
        steps += "run ";
        EndProgram();
      },
      [&] { steps += "end"; });
  EXPECT_EQ(steps, "run end");
}

TEST(ProgramEndTest, AnotherExceptionPassesOnAfterTheEnd) {
  std::string steps;
  // Both checks are needed: a RunToEnd that swallowed the exception would still leave "end" in
  // steps.
  EXPECT_THROW(RunToEnd([] { throw std::runtime_error("lost"); }, [&] { steps += "end"; }),
               std::runtime_error);
  EXPECT_EQ(steps, "end");
}

TEST(ProgramEndTest, AFaultIsAnInvalidArgument) {
  try {
    ProgramFault("a slot out of order");
    // Fails the test should ProgramFault ever return.
    FAIL();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "a slot out of order");
  }
}

}  // namespace
}  // namespace nameseek
