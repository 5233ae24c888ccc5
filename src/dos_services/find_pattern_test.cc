// Taking find patterns apart, the wildcard rule and the attribute mask rule.
#include "dos_services/find_pattern.h"

#include <gtest/gtest.h>

namespace nameseek {
namespace {

using Parts = std::vector<std::string>;

// The fallback drive is 5, so a pattern without a drive must come out there. An empty path still
// yields one empty component, because Assign pushes a part before it looks for the next backslash.
// Parse takes off one leading backslash, so the second one in the "z:" case closes an empty first
// component.
TEST(ParseFindPatternTest, DriveAndUpperCasedComponents) {
  const struct {
    const char* pattern;
    int drive;
    Parts components;
  } cases[] = {
      {"C:\\*.*", 3, {"*.*"}},
      {"c:", 3, {""}},
      {"d:\\Dos\\edit.com", 4, {"DOS", "EDIT.COM"}},
      {"D:dos\\", 4, {"DOS", ""}},
      {"\\über\\x", 5, {"ÜBER", "X"}},
      {"name", 5, {"NAME"}},
      {"z:\\\\a", 26, {"", "A"}},
  };
  for (const auto& c : cases) {
    const auto p = ParseFindPattern(c.pattern, 5);
    ASSERT_TRUE(p) << c.pattern;
    EXPECT_EQ(p->drive(), c.drive) << c.pattern;
    EXPECT_EQ(p->components(), c.components) << c.pattern;
  }
  EXPECT_FALSE(ParseFindPattern("1:\\x", 3));
  // The colon is looked for in the second byte, so the first colon stands where the drive letter
  // should be and is refused.
  EXPECT_FALSE(ParseFindPattern("::", 3));
}

// "*AB" on "AAAB" needs the back-track twice: the star first stands for nothing, then for "A",
// then for "AA", after which "AB" fits. "D?.*" is retried as "D?", which covers two characters of
// "DIR" and fails.
TEST(WildcardMatchTest, StarAndQuestionMarkOverTheWholeName) {
  const struct {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*", "", true},
      {"*", "A.B.C", true},
      {"*.*", "NODOT", true},
      {"*.*", "A.TXT", true},
      {"*.TXT", "A.TXT.BAK", false},
      {"*.BAK", "A.TXT.BAK", true},
      {"?", "A", true},
      {"?", "", false},
      {"?", "AB", false},
      {"?", "Ü", true},
      {"??", "Ü", false},
      {"A?C", "A.C", true},
      {"A*B*C", "AXXBYYC", true},
      {"A*B*C", "AXXBYY", false},
      {"*AB", "AAAB", true},
      {"AB", "ab", false},
      {"D*.*", "DIR", true},
      {"D?.*", "DIR", false},
      {"*.T*", "A", false},
      {"a*", "a", true},
      {"**?", "X", true},
      {"*Ü", "XÜ", true},
      {"?Ü", "ÄÜ", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.match) << c.pattern << " / " << c.name;
  }
}

TEST(HasWildcardsTest, StarOrQuestionMark) {
  EXPECT_TRUE(HasWildcards("A*"));
  EXPECT_TRUE(HasWildcards("?"));
  EXPECT_FALSE(HasWildcards("A.TXT"));
}

// The last column uses 16h, which is 37h without its read-only (01h) and archive (20h) bits.
// Attribute 12h fails mask 10h because its hidden bit is left over.
TEST(PassesMaskTest, EveryBitAgainstTheMasksTheProgramPasses) {
  const struct {
    uint8_t attribute;
    bool mask_00, mask_10, mask_08, mask_37_reduced;
  } cases[] = {
      {0x00, true, true, false, true},   {0x01, true, true, false, true},
      {0x20, true, true, false, true},   {0x21, true, true, false, true},
      {0x02, false, false, false, true}, {0x04, false, false, false, true},
      {0x10, false, true, false, true},  {0x12, false, false, false, true},
      {0x08, false, false, true, false}, {0x28, false, false, true, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PassesMask(c.attribute, 0x00), c.mask_00) << int{c.attribute};
    EXPECT_EQ(PassesMask(c.attribute, 0x10), c.mask_10) << int{c.attribute};
    EXPECT_EQ(PassesMask(c.attribute, 0x08), c.mask_08) << int{c.attribute};
    EXPECT_EQ(PassesMask(c.attribute, 0x16), c.mask_37_reduced) << int{c.attribute};
  }
}

}  // namespace
}  // namespace nameseek
