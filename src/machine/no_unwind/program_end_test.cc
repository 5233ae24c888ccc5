// The end by jump: what runs after an end, in what order, and what a fault
// leaves for the entry point.
#include "machine/program_end.h"

#include <gtest/gtest.h>

#include <vector>

#include "machine/no_unwind/program_fault.h"

namespace nameseek {
namespace {

// Records what ran, in order; the run's steps call EndProgram from a depth
// of calls, as the program does.
std::vector<int> steps;

[[noreturn]] void EndFromDepth(int depth) {
  if (depth == 0) EndProgram();
  steps.push_back(depth);
  EndFromDepth(depth - 1);
}

class NoUnwindEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    steps.clear();
    TakeProgramFault();
  }
};

TEST_F(NoUnwindEndTest, EndProgramReturnsToTheRunThenRunsTheEnd) {
  RunToEnd([] { steps.push_back(1), EndFromDepth(3); }, [] { steps.push_back(100); });
  EXPECT_EQ(steps, (std::vector<int>{1, 3, 2, 1, 100}));
}

TEST_F(NoUnwindEndTest, ARunThatReturnsRunsTheEndOnce) {
  RunToEnd([] { steps.push_back(1); }, [] { steps.push_back(100); });
  EXPECT_EQ(steps, (std::vector<int>{1, 100}));
}

TEST_F(NoUnwindEndTest, AFaultEndsTheRunAsEndProgramDoesAndIsKeptForTheEntryPoint) {
  RunToEnd([] { steps.push_back(1), ProgramFault("broken"); }, [] { steps.push_back(100); });
  EXPECT_EQ(steps, (std::vector<int>{1, 100}));
  EXPECT_STREQ(TakeProgramFault(), "broken");
  EXPECT_EQ(TakeProgramFault(), nullptr);
}

TEST_F(NoUnwindEndTest, AnEndWithoutAFaultKeepsNone) {
  RunToEnd([] { EndFromDepth(2); }, [] {});
  RunToEnd([] {}, [] {});
  EXPECT_EQ(TakeProgramFault(), nullptr);
}

// As the hosts' exception passes through every run it lies in, each
// running its end on the way out.
TEST_F(NoUnwindEndTest, AFaultInAnInnerRunEndsTheOuterOneAfterTheInnerEnd) {
  RunToEnd(
      [] {
        RunToEnd([] { ProgramFault("inner"); }, [] { steps.push_back(10); });
        steps.push_back(5);
      },
      [] { steps.push_back(100); });
  EXPECT_EQ(steps, (std::vector<int>{10, 100}));
  EXPECT_STREQ(TakeProgramFault(), "inner");
}

TEST_F(NoUnwindEndTest, AnInnerRunEndsAloneAndTheOuterOneGoesOn) {
  RunToEnd(
      [] {
        RunToEnd([] { EndFromDepth(2); }, [] { steps.push_back(10); });
        steps.push_back(5);
        EndProgram();
      },
      [] { steps.push_back(100); });
  EXPECT_EQ(steps, (std::vector<int>{2, 1, 10, 5, 100}));
}

TEST_F(NoUnwindEndTest, RunsOneAfterAnother) {
  for (int run = 0; run < 3; ++run) RunToEnd([] { EndFromDepth(1); }, [] { steps.push_back(100); });
  EXPECT_EQ(steps, (std::vector<int>{1, 100, 1, 100, 1, 100}));
}

}  // namespace
}  // namespace nameseek
