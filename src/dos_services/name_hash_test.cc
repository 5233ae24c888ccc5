// The name hash spreads the names of a directory over a table's slots.
#include "dos_services/name_hash.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace nameseek {
namespace {

TEST(NameHashTest, NamesThatDifferHashApartAndTheLowBitsSpread) {
  std::vector<std::string> names = {"", "A", "B", "AB", "BA", "ABCDEFGH", "ABCDEFGHI", "BBCDEFGHI"};
  for (int i = 0; i < 5000; ++i) names.push_back("LIB" + std::to_string(i) + ".SO");
  std::set<uint64_t> hashes;
  std::vector<int> slots(1024, 0);
  for (const std::string& name : names) {
    hashes.insert(NameHash(name));
    ++slots[NameHash(name) & 1023];
  }
  EXPECT_EQ(hashes.size(), names.size());
  for (int count : slots) EXPECT_LT(count, 20);
  // The same bytes give the same hash wherever they stand.
  const std::string text = "xxABCDEFGHIJxx";
  EXPECT_EQ(NameHash(std::string_view(text).substr(2, 10)), NameHash("ABCDEFGHIJ"));
}

}  // namespace
}  // namespace nameseek
