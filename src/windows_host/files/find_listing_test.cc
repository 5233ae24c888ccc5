#include "windows_host/files/find_listing.h"

#include <gtest/gtest.h>

#include <string>

#include "windows_host/files/windows_drives.h"
#include "windows_host/files/windows_test_util.h"

namespace nameseek {
namespace {

TEST(FindListing, AFoldersPlaceIsBelowItsDrivesRoot) {
  const FolderPlace local{L"\\\\?\\E:\\", 7, L"\\"};
  const FolderPlace share{L"\\\\?\\UNC\\server\\share", 9, L"\\share"};
  struct Case {
    const FolderPlace& root;
    const char* dir;
    const wchar_t* final_path;
    const wchar_t* below_volume;
  };
  const Case cases[] = {
      {local, "", L"\\\\?\\E:\\", L"\\"},
      {local, "a", L"\\\\?\\E:\\a", L"\\a"},
      {local, "a/b c/\xC3\xBC", L"\\\\?\\E:\\a\\b c\\\u00FC", L"\\a\\b c\\\u00FC"},
      {share, "docs/old", L"\\\\?\\UNC\\server\\share\\docs\\old", L"\\share\\docs\\old"},
  };
  for (const Case& c : cases) {
    const FolderPlace place = PlaceBelow(c.root, c.dir);
    EXPECT_EQ(place.final_path, c.final_path) << c.dir;
    EXPECT_EQ(place.below_volume, c.below_volume) << c.dir;
    EXPECT_EQ(place.volume, c.root.volume) << c.dir;
  }
  // A root whose place Windows could not tell leaves its folders unknown.
  const FolderPlace unknown = PlaceBelow(FolderPlace{}, "a/b");
  EXPECT_TRUE(unknown.final_path.empty());
  EXPECT_TRUE(unknown.below_volume.empty());
}

// A folder is read where its path says it is, at any depth; anywhere else
// it is not read.
TEST(FindListing, AFolderIsReadOnlyInItsPlace) {
  testing::TempTree tree;
  std::wstring relative = L"top";
  std::string dir = tree.dir() + "/top";
  tree.MakeDirectory(relative);
  const std::wstring name(60, L'd');
  for (int depth = 0; depth < 6; ++depth) {  // past 360 characters
    relative += L"\\" + name;
    dir += "/" + std::string(60, 'd');
    tree.MakeDirectory(relative);
  }
  tree.MakeFile(relative + L"\\deep.txt", 3);
  const FolderPlace root = PlaceOf(LongPathOf(tree.drive(), ""));
  ASSERT_FALSE(root.final_path.empty() && root.below_volume.empty()) << "the root's place";

  DirectoryListing listing;
  EXPECT_TRUE(ReadFoundListing(LongPathOf(tree.drive(), dir), PlaceBelow(root, dir), listing));
  EXPECT_EQ(listing.size(), 1u);
  listing.Clear();
  // The same folder where another path says it should be is not read.
  EXPECT_FALSE(ReadFoundListing(LongPathOf(tree.drive(), dir),
                                PlaceBelow(root, tree.dir() + "/elsewhere"), listing));
  EXPECT_TRUE(listing.empty());
  // A file is not a folder.
  EXPECT_FALSE(
      ReadFoundListing(LongPathOf(tree.drive(), dir + "/deep.txt"), FolderPlace{}, listing));
}

}  // namespace
}  // namespace nameseek
