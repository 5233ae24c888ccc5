#include "dos_services/directory_listing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nameseek {
namespace {

std::vector<std::string> DosNames(const DirectoryListing& listing) {
  std::vector<std::string> names;
  for (size_t i = 0; i < listing.size(); ++i) names.emplace_back(listing.DosName(i));
  return names;
}

TEST(DirectoryListingTest, NamesThatUpperCaseAlikeGetNamesOfTheirOwn) {
  struct Case {
    std::vector<std::string> host_names;
    std::vector<std::string> dos_names;
  };
  const Case cases[] = {
      {{"zqcase.txt", "ZQCASE.TXT", "Zqcase.Txt"}, {"ZQCASE.TXT", "ZQCASE.TXT~2", "ZQCASE.TXT~3"}},
      // A number that another entry already holds is passed over.
      {{"a", "A~2", "A"}, {"A", "A~2", "A~3"}},
      {{"readme", "Makefile"}, {"README", "MAKEFILE"}},
      {{"SAME", "OTHER"}, {"SAME", "OTHER"}},
  };
  for (const Case& c : cases) {
    DirectoryListing listing;
    for (const std::string& name : c.host_names) listing.AddUpperCased(name, 0x20);
    listing.MakeDosNamesDistinct();
    EXPECT_EQ(DosNames(listing), c.dos_names);
    for (size_t i = 0; i < listing.size(); ++i) EXPECT_EQ(listing.HostName(i), c.host_names[i]);
    EXPECT_TRUE(listing.DosNamesUpperCased());
  }
}

TEST(DirectoryListingTest, ALargeDirectoryGetsTheSameNamesAsASmallOne) {
  for (const int files : {6, 40}) {  // below and above where a table takes over
    DirectoryListing listing;
    std::vector<std::string> expected;
    for (int i = 0; i < files; ++i) {
      listing.AddUpperCased("f" + std::to_string(i), 0x20);
      expected.push_back("F" + std::to_string(i));
    }
    listing.AddUpperCased("F3", 0x20);
    expected.push_back("F3~2");
    listing.AddUpperCased("f3", 0x20);
    expected.push_back("F3~3");
    EXPECT_FALSE(listing.DosNamesDistinct());
    listing.MakeDosNamesDistinct();
    EXPECT_EQ(DosNames(listing), expected) << files;
    EXPECT_TRUE(listing.DosNamesDistinct());
    listing.AddUpperCased("g", 0x20);
    EXPECT_FALSE(listing.DosNamesDistinct()) << "an entry added since may repeat a name";
  }
}

}  // namespace
}  // namespace nameseek
