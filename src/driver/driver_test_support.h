// Helpers of the driver's tests: a program on a scripted test machine, and
// the usual drives.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "driver/start_up_state.h"
#include "machine/program_end.h"
#include "program/state.h"
#include "test_machine/test_machine.h"

namespace nameseek::testing_support {

// Device attribute words of IOCTL 4409h.
inline constexpr uint16_t kLocalDevice = 0x0040;
inline constexpr uint16_t kRemoteDevice = 0x9000;

// A small drive (8 sectors of 512 bytes a cluster) of the given kind.
inline TestDrive SmallDrive(uint16_t device_attributes = kLocalDevice) {
  TestDrive d = MakeDrive(8, 1000, 250);
  d.device_attributes = device_attributes;
  return d;
}

// A program on a test machine, with the start-up state in place.
class ProgramTest : public ::testing::Test {
 protected:
  explicit ProgramTest(ScreenSize size = {25, 80}) : machine(size), program(machine) {
    SetStartUpState(state, machine.TickCount());
  }

  TestMachine machine;
  Program program;
  State& state = program.state;
  Console& console = program.console;
  Screen& screen = program.console.screen;
};

}  // namespace nameseek::testing_support
