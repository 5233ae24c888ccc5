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

// Long texts, such as the paths of a deep tree, are compared by blocks:
// a difference is found wherever it lies about a block's bounds.
TEST(CommonPrefixLengthTest, FirstDifferenceInLongTexts) {
  for (const size_t length : {511u, 512u, 513u, 1023u, 1024u, 1025u, 1537u, 4099u}) {
    std::string a(length, 'x');
    for (size_t i = 0; i < length; ++i) a[i] = static_cast<char>('a' + i % 23);
    EXPECT_EQ(CommonPrefixLength(a, a), length);
    EXPECT_EQ(CommonPrefixLength(a, a + "y"), length) << "one text goes on";
    EXPECT_EQ(CommonPrefixLength(a.substr(0, length - 1), a), length - 1);
    for (const size_t at : {size_t{0}, size_t{7}, size_t{8}, size_t{510}, size_t{511}, size_t{512},
                            size_t{513}, size_t{1023}, size_t{1024}, size_t{1030}, length - 1}) {
      if (at >= length) continue;
      std::string b = a;
      b[at] = '#';
      EXPECT_EQ(CommonPrefixLength(a, b), at) << length << " " << at;
      b[length - 1] = '$';  // a later difference does not count
      EXPECT_EQ(CommonPrefixLength(b, a), at) << length << " " << at;
    }
  }
}

}  // namespace
}  // namespace nameseek
