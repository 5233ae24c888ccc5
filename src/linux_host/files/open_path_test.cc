// The open directories of the current path: where each directory is opened
// from, which are dropped on the way, and that every descriptor is closed.
#include "linux_host/files/open_path.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "linux_host/files/descriptor_test_util.h"

namespace nameseek {
namespace {

TEST(OpenPathTest, EachDirectoryStartsFromItsDeepestKeptAncestor) {
  OpenPath path;
  EXPECT_EQ(path.StartFor("").fd, -1);
  const int root = NewDescriptor();
  path.Push("", root);
  const int usr = NewDescriptor();
  EXPECT_EQ(path.StartFor("usr").fd, root);
  path.Push("usr", usr);
  const int share = NewDescriptor();
  OpenPath::Start start = path.StartFor("usr/share");
  EXPECT_EQ(start.fd, usr);
  EXPECT_EQ(start.rest, "share");
  path.Push("usr/share", share);
  EXPECT_EQ(path.Find(""), root);
  EXPECT_EQ(path.Find("usr"), usr);
  EXPECT_EQ(path.Find("usr/share"), share);
  EXPECT_EQ(path.Find("us"), -1);
  EXPECT_EQ(path.Find("usr/lib"), -1);

  // Deeper by more than one name, from the deepest kept.
  start = path.StartFor("usr/share/doc/x");
  EXPECT_EQ(start.fd, share);
  EXPECT_EQ(start.rest, "doc/x");

  // A sibling drops the directories that do not lead to it; a name that
  // only begins like a kept one is not below it.
  start = path.StartFor("usr/sharex");
  EXPECT_EQ(start.fd, usr);
  EXPECT_EQ(start.rest, "sharex");
  EXPECT_EQ(path.Find("usr/share"), -1);

  // A directory read again starts from its parent.
  start = path.StartFor("usr");
  EXPECT_EQ(start.fd, root);
  EXPECT_EQ(start.rest, "usr");
  EXPECT_TRUE(IsOpen(root));

  // What was dropped is closed by the time the path is cleared, or when
  // descriptors run short.
  EXPECT_TRUE(path.GiveBackOne());
  EXPECT_FALSE(IsOpen(share));
  EXPECT_FALSE(IsOpen(usr));
  EXPECT_TRUE(IsOpen(root));
  path.Clear();
  EXPECT_FALSE(IsOpen(root));
  EXPECT_EQ(path.StartFor("usr").fd, -1);
}

// However deep the walk, at most the budget is kept: the shallowest but the
// first give their places up, and a directory is opened from the nearest
// kept one; descriptors given back when they run short come from the same
// place, and the first directory is kept to the last.
TEST(OpenPathTest, KeepsItsBudgetDeepestFirstAndClosesEverythingAtItsEnd) {
  std::vector<int> opened;
  {
    OpenPath path;
    path.SetBudget(3);
    std::string dir;
    std::vector<std::string> dirs;
    for (int level = 0; level <= 5; ++level) {
      if (level > 0) dir += (level > 1 ? "/d" : "d") + std::to_string(level);
      dirs.push_back(dir);
      path.StartFor(dir);
      opened.push_back(NewDescriptor());
      path.Push(dir, opened.back());
      EXPECT_LE(path.kept(), 3u);
    }
    // Kept: the root, d4 and d5.
    EXPECT_EQ(path.Find(""), opened[0]);
    EXPECT_EQ(path.Find(dirs[3]), -1);
    EXPECT_EQ(path.Find(dirs[4]), opened[4]);
    const std::string below_d3 = dirs[3] + "/x";
    OpenPath::Start start = path.NearestFor(below_d3);
    EXPECT_EQ(start.fd, opened[0]);
    EXPECT_EQ(start.rest, "d1/d2/d3/x");
    EXPECT_EQ(path.Find(dirs[5]), opened[5]) << "NearestFor leaves the kept as they are";

    const std::string more = dirs[5] + "/more";
    start = path.StartFor(more);
    EXPECT_EQ(start.fd, opened[5]);
    EXPECT_EQ(start.rest, "more");

    EXPECT_TRUE(path.GiveBackOne());  // the dropped d1 to d3
    for (size_t i = 1; i <= 3; ++i) EXPECT_FALSE(IsOpen(opened[i])) << i;
    EXPECT_TRUE(path.GiveBackOne());  // d4
    EXPECT_FALSE(IsOpen(opened[4]));
    EXPECT_TRUE(path.GiveBackOne());  // d5
    EXPECT_FALSE(path.GiveBackOne()) << "the first is kept";
    EXPECT_EQ(path.StartFor(dirs[5]).fd, opened[0]);
  }
  for (int fd : opened) EXPECT_FALSE(IsOpen(fd));
}

}  // namespace
}  // namespace nameseek
