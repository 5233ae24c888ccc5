/*
 * Runs CommandTailOf over a table of command lines and compares each tail exactly, leading blanks
 * included.
 */
#include "windows_host/command_tail.h"

#include <gtest/gtest.h>

namespace nameseek {
namespace {

TEST(CommandTail, TheLineAfterTheProgramNameWithGroupingQuotesDropped) {
  struct Case {
    std::wstring line;
    std::string tail;
  };
  // The literals are escaped once more for C++: the case with four backslashes is typed with two
  // before the quote, which leave one backslash and a quote that only groups.
  const Case cases[] = {
      {L"nameseek", ""},
      {L"nameseek win", " win"},
      {L"nameseek.exe win c:", " win c:"},
      {L"\"C:\\Program Files\\nameseek\\nameseek.exe\" win d:", " win d:"},
      {L"\"C:\\Program Files\\nameseek.exe\"win", "win"},
      // Blanks and tabs stay as typed: a tab is no blank to the program.
      {L"nameseek   win    d:\\temp", "   win    d:\\temp"},
      {L"nameseek\twin\tc:", "\twin\tc:"},
      {L"nameseek \"win\" c:", " win c:"},
      {L"nameseek \"a b\"", " a b"},
      {L"nameseek a\\\"b", " a\"b"},
      {L"nameseek a\\\\\"b\"", " a\\b"},
      {L"nameseek d:\\temp\\ x", " d:\\temp\\ x"},
      {L"nameseek \u00FC\u00E9 c:", " \xC3\xBC\xC3\xA9 c:"},
      {L"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(CommandTailOf(c.line), c.tail) << c.tail;
}

}  // namespace
}  // namespace nameseek
