#include "console/text.h"

#include <gtest/gtest.h>

namespace nameseek {
namespace {

TEST(TrimBlanksTest, RemovesOnlySpacesAtBothEnds) {
  struct Case {
    std::string_view text;
    std::string_view trimmed;
  };
  const Case cases[] = {
      {"", ""},
      {"   ", ""},
      {"  win  ", "win"},
      {"a b", "a b"},
      {"\twin\t", "\twin\t"},    // a tab is text, not a blank
      {" \t x \n ", "\t x \n"},  // so is a line feed
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TrimBlanks(c.text), c.trimmed) << '"' << c.text << '"';
  }
}

}  // namespace
}  // namespace nameseek
