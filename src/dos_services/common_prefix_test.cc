// The shared leading part of two texts, at every length and position.
#include "dos_services/common_prefix.h"

#include <gtest/gtest.h>

#include <string>

namespace nameseek {
namespace {

TEST(CommonPrefixLengthTest, FirstDifferenceAtEveryPositionAndLength) {
  for (size_t length = 0; length <= 40; ++length) {
    const std::string a(length, 'x');
    EXPECT_EQ(CommonPrefixLength(a, a), length);
    EXPECT_EQ(CommonPrefixLength(a, a + "y"), length) << "one text goes on";
    EXPECT_EQ(CommonPrefixLength(a + "yz", a), length);
    for (size_t at = 0; at < length; ++at) {
      std::string b = a;
      b[at] = 'y';
      EXPECT_EQ(CommonPrefixLength(a, b), at) << length << " " << at;
      b[length - 1] = 'z';  // a later difference does not count
      EXPECT_EQ(CommonPrefixLength(b, a), at) << length << " " << at;
    }
  }
}

}  // namespace
}  // namespace nameseek
