/*
 * Checks that a root is known by its device, inode and mount rather than by its path, using real
 * directories under TMPDIR or /tmp. Each test opens a root with OpenRootPath, takes its identity
 * from that descriptor, then changes the surroundings and asks StillLeadsTo. One swaps the root
 * for a link, the other uses up the process's descriptors.
 */
#include "linux_host/drives/surveyed_root.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace nameseek {
namespace {

TEST(SurveyedRootTest, ThePathMustStillLeadToTheDirectoryOpened) {
  const char* tmp = getenv("TMPDIR");
  std::string base = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/surveyed-XXXXXX";
  // mkdtemp writes the chosen name into base itself, so the paths below can be built only after
  // it.
  ASSERT_NE(mkdtemp(base.data()), nullptr);
  const std::string root = base + "/root", other = base + "/other", moved = base + "/moved";
  ASSERT_EQ(mkdir(root.c_str(), 0755), 0);
  ASSERT_EQ(mkdir(other.c_str(), 0755), 0);
  const UniqueFd opened(OpenRootPath(root));
  ASSERT_TRUE(opened);
  const std::optional<DirectoryIdentity> surveyed = IdentityOf(opened.get());
  ASSERT_TRUE(surveyed);
  EXPECT_NE(surveyed->mount_id, 0u);
  EXPECT_TRUE(StillLeadsTo(root, *surveyed));
  EXPECT_FALSE(StillLeadsTo(other, *surveyed));

  ASSERT_EQ(rename(root.c_str(), moved.c_str()), 0);
  EXPECT_FALSE(StillLeadsTo(root, *surveyed));  // gone
  ASSERT_EQ(symlink(moved.c_str(), root.c_str()), 0);
  EXPECT_FALSE(StillLeadsTo(root, *surveyed));  // a link, even to the same directory
  EXPECT_EQ(OpenRootPath(root), -1);
  EXPECT_EQ(OpenRootPath(base + "/root/x"), -1);
  // A rename within one file system keeps the inode, so the new name matches the identity taken
  // under the old one.
  EXPECT_TRUE(StillLeadsTo(moved, *surveyed));
  // The descriptor is the directory whatever became of its path.
  EXPECT_EQ(IdentityOf(opened.get()), surveyed);
  EXPECT_EQ(system(("rm -rf '" + base + "'").c_str()), 0);
}

// A process out of descriptors cannot open the root again: that is no
// changed root.
TEST(SurveyedRootTest, NoDescriptorLeftIsNoChangedRoot) {
  const char* tmp = getenv("TMPDIR");
  std::string base = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/surveyed-XXXXXX";
  ASSERT_NE(mkdtemp(base.data()), nullptr);
  const UniqueFd opened(OpenRootPath(base));
  ASSERT_TRUE(opened);
  const std::optional<DirectoryIdentity> surveyed = IdentityOf(opened.get());
  ASSERT_TRUE(surveyed);
  struct rlimit before {};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
  struct rlimit low = before;
  // A limit of at most 256 keeps the filling loop below short.
  low.rlim_cur = std::min<rlim_t>(before.rlim_cur, 256);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  std::vector<UniqueFd> filler;
  // Each turn moves the duplicate into filler and refills fd, until dup fails at the limit.
  for (UniqueFd fd(dup(opened.get())); fd; fd.Reset(dup(opened.get()))) {
    filler.push_back(std::move(fd));
  }
  ASSERT_EQ(OpenRootPath(base), -1);
  // The result is kept and checked only once the descriptors and the limit are given back.
  const bool still = StillLeadsTo(base, *surveyed);
  filler.clear();
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &before), 0);
  EXPECT_TRUE(still);
  EXPECT_EQ(rmdir(base.c_str()), 0);
}

}  // namespace
}  // namespace nameseek
