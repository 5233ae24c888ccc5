// The directory listing: names kept in one buffer, details and attribute
// changes per entry.
#include "machine/directory_listing.h"

#include <gtest/gtest.h>

namespace nameseek {
namespace {

TEST(DirectoryListingTest, KeepsEntriesInOrderWithTheirNamesAndDetails) {
  DirectoryListing l;
  EXPECT_TRUE(l.empty());
  l.Add("readme.txt", "readme.txt", 0x20);
  l.Add("long host name", "LONGHO~1", 0x10, EntryDetails{1, 2, 3, true});
  l.Add("", "", 0x00);
  // These names add 300,000 bytes, so the buffer has to grow many times and offsets pass 16 bits;
  // the entries added before must still read back unchanged.
  for (int i = 0; i < 1000; ++i) l.Add(std::string(300, char('a' + i % 26)), "X", 0x20);
  ASSERT_EQ(l.size(), 1003u);
  EXPECT_EQ(l.HostName(0), "readme.txt");
  EXPECT_EQ(l.DosName(0), "readme.txt");
  EXPECT_EQ(l.HostName(1), "long host name");
  EXPECT_EQ(l.DosName(1), "LONGHO~1");
  EXPECT_EQ(l.HostName(2), "");
  // Entry 1002 is the one added with i = 999, after the three above; 999 % 26 is 11, the letter
  // "l".
  EXPECT_EQ(l.HostName(1002), std::string(300, char('a' + 999 % 26)));
  EXPECT_EQ(l.DosName(1002), "X");
  EXPECT_EQ(l.Attribute(1), 0x10);
  EXPECT_FALSE(l.Details(0));
  ASSERT_TRUE(l.Details(1));
  EXPECT_EQ(l.Details(1)->size, 3u);
  EXPECT_TRUE(l.Details(1)->read_only);

  l.SetDetails(0, EntryDetails{7, 8, 9, false});
  l.SetAttribute(0, 0x22);
  EXPECT_EQ(l.Details(0)->time, 7);
  EXPECT_EQ(l.Attribute(0), 0x22);
  l.Clear();
  EXPECT_TRUE(l.empty());
}

// Host names keep their case while the DOS names are upper-cased, also beyond ASCII: the bytes C3
// A9 become C3 89, with the length unchanged.
TEST(DirectoryListingTest, AnUpperCasedNameIsMadeFromTheHostName) {
  DirectoryListing l;
  l.AddUpperCased("Readme.txt", 0x20);
  l.AddUpperCased("SUB", 0x10, EntryDetails{1, 2, 3, false});
  l.AddUpperCased("caf\xC3\xA9", 0x20);
  EXPECT_TRUE(l.DosNamesUpperCased());
  EXPECT_EQ(l.HostName(0), "Readme.txt");
  EXPECT_EQ(l.DosName(0), "README.TXT");
  EXPECT_EQ(l.HostName(1), "SUB");
  EXPECT_EQ(l.DosName(1), "SUB");
  EXPECT_EQ(l.Details(1)->size, 3u);
  EXPECT_EQ(l.HostName(2), "caf\xC3\xA9");
  EXPECT_EQ(l.DosName(2), "CAF\xC3\x89");
  // A DOS name given as it is counts as it stands.
  l.Add("x", "X", 0x20);
  EXPECT_TRUE(l.DosNamesUpperCased());
  l.Add("y", "y", 0x20);
  // One DOS name with a lower-case letter settles the answer for the whole listing, until Clear
  // empties it.
  EXPECT_FALSE(l.DosNamesUpperCased());
  l.Clear();
  EXPECT_TRUE(l.DosNamesUpperCased());
}

}  // namespace
}  // namespace nameseek
