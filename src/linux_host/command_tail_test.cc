/*
 * Runs CommandTailOf over a table of argument lists and compares each result exactly, blanks
 * included: an empty argument still adds its blank, while tabs and bytes above 127 pass through
 * unchanged.
 */
#include "linux_host/command_tail.h"

#include <gtest/gtest.h>

#include <vector>

namespace nameseek {
namespace {

TEST(CommandTail, ArgumentsJoinedEachAfterOneBlank) {
  struct Case {
    std::vector<const char*> argv;
    std::string tail;
  };
  const Case cases[] = {
      {{"nameseek"}, ""},
      {{"nameseek", "win"}, " win"},
      {{"nameseek", "win", "c:"}, " win c:"},
      {{"nameseek", "a b"}, " a b"},
      {{"nameseek", ""}, " "},
      {{"nameseek", "win\tc:"}, " win\tc:"},
      {{"nameseek", "\xC3\xBC", "d:"}, " \xC3\xBC d:"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CommandTailOf(static_cast<int>(c.argv.size()), c.argv.data()), c.tail) << c.tail;
  }
}

}  // namespace
}  // namespace nameseek
