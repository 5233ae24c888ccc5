/*
 * Runs Keyboard and Beep against a TestMachine and checks what they give back and what they leave
 * behind in the machine. The tests push keys or press break on the machine, read through the
 * keyboard, then ask the machine for its latch, events and tick count. GoogleTest builds the
 * fixture anew for each test, so no key or break carries over from one to the next.
 */
#include "console/keyboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/program_end.h"
#include "test_machine/test_machine.h"

namespace nameseek {
namespace {

class KeyboardTest : public ::testing::Test {
 protected:
  TestMachine machine;
  Keyboard keyboard{machine};
};

TEST_F(KeyboardTest, NoKeyWaitingGivesTheEmptyStringAtOnce) {
  EXPECT_FALSE(keyboard.KeyWaiting());
  EXPECT_EQ(keyboard.ReadKey(), "");
  EXPECT_TRUE(machine.events().empty());
}

TEST_F(KeyboardTest, KeysAsTheMachineGivesThem) {
  struct Case {
    const char* what;
    std::string pushed;
    std::string read;
  };
  // Strings with a zero byte are built with an explicit length, since a plain literal would be cut
  // at that byte and compare as empty.
  const Case cases[] = {
      {"letter", "y", "y"},
      {"F1", std::string("\0\x3B", 2), std::string("\0\x3B", 2)},
      {"enhanced cursor key", "\xE0\x48", std::string("\0\x48", 2)},
      {"UTF-8 character", "\xC3\xBC", "\xC3\xBC"},
      // A three-byte character that starts with E0h is no prefix pair.
      {"UTF-8 character from E0h", "\xE0\xA4\x85", "\xE0\xA4\x85"},
      {"the character E0h alone", "\xE0", "\xE0"},
  };
  for (const Case& c : cases) {
    machine.PushKey(c.pushed);
    ASSERT_TRUE(keyboard.KeyWaiting()) << c.what;
    EXPECT_TRUE(keyboard.KeyWaiting()) << c.what;  // testing does not take it
    EXPECT_EQ(keyboard.ReadKey(), c.read) << c.what;
    EXPECT_FALSE(keyboard.KeyWaiting()) << c.what;
  }
}

TEST_F(KeyboardTest, BreakAtAReadEndsTheProgramAndDiscardsTheKeys) {
  machine.PushKey("y");
  machine.PushKey("n");
  machine.PressBreak();
  EXPECT_TRUE(keyboard.KeyWaiting());  // the test does not look at the latch
  EXPECT_THROW(keyboard.ReadKey(), ProgramEnd);
  EXPECT_FALSE(machine.BreakLatched());
  EXPECT_FALSE(keyboard.KeyWaiting());
}

TEST_F(KeyboardTest, BreakWaitsForAKeyBeforeItIsActedOn) {
  machine.PressBreak();
  // ReadKey looks for a waiting key before it looks at the latch, so this read returns empty and
  // leaves the break pending.
  EXPECT_EQ(keyboard.ReadKey(), "");
  EXPECT_TRUE(machine.BreakLatched());
  machine.PushKey("y");
  EXPECT_THROW(keyboard.ReadKey(), ProgramEnd);
}

TEST(BeepTest, OneToneThenEightTickChangesWhereTheToneSounds) {
  struct Case {
    bool tone_sounds;
    std::vector<std::string> events;
    uint32_t ticks;
  };
  const Case cases[] = {
      {true, {"tone", "wait-ticks", "tone", "wait-ticks"}, 16},
      // No terminal: nobody hears two tones run together, so nothing waits.
      {false, {"tone", "tone"}, 0},
  };
  for (const Case& c : cases) {
    // A new machine for each case starts the event list and the tick count afresh; two beeps of
    // eight changes give 16.
    TestMachine machine;
    machine.SetToneSounds(c.tone_sounds);
    Beep(machine);
    Beep(machine);
    EXPECT_EQ(machine.beeps(), 2);
    EXPECT_EQ(machine.events(), c.events) << c.tone_sounds;
    EXPECT_EQ(machine.TickCount(), c.ticks) << c.tone_sounds;
  }
}

}  // namespace
}  // namespace nameseek
