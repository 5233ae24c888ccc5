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
  ASSERT_TRUE(path.Push("", root));
  const int usr = NewDescriptor();
  EXPECT_EQ(path.StartFor("usr").fd, root);
  ASSERT_TRUE(path.Push("usr", usr));
  const int share = NewDescriptor();
  OpenPath::Start start = path.StartFor("usr/share");
  EXPECT_EQ(start.fd, usr);
  EXPECT_EQ(start.rest, "share");
  ASSERT_TRUE(path.Push("usr/share", share));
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

  // What was dropped is closed by the time the path is cleared.
  path.CloseDropped();
  EXPECT_FALSE(IsOpen(share));
  EXPECT_FALSE(IsOpen(usr));
  EXPECT_TRUE(IsOpen(root));
  path.Clear();
  EXPECT_FALSE(IsOpen(root));
  EXPECT_EQ(path.StartFor("usr").fd, -1);
}

TEST(OpenPathTest, KeepsAtMostItsLevelsAndClosesThemAtItsEnd) {
  std::vector<int> kept;
  {
    OpenPath path;
    std::string dir;
    for (size_t level = 0; level < OpenPath::kMostLevels; ++level) {
      if (level > 0) dir += (level > 1 ? "/d" : "d") + std::to_string(level);
      path.StartFor(dir);
      kept.push_back(NewDescriptor());
      ASSERT_TRUE(path.Push(dir, kept.back())) << level;
    }
    const std::string deeper = dir + "/more";
    EXPECT_EQ(path.StartFor(deeper).fd, kept.back());
    const int extra = NewDescriptor();
    EXPECT_FALSE(path.Push(deeper, extra));
    EXPECT_TRUE(IsOpen(extra)) << "a descriptor not taken stays the caller's";
    close(extra);
  }
  for (int fd : kept) EXPECT_FALSE(IsOpen(fd));
}

}  // namespace
}  // namespace nameseek
