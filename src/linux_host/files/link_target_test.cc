/*
 * Checks that a symbolic link's destination is worked out from link texts, and that a directory
 * listing leaves out links that end on a file system named as one that may hold. The first two
 * tests give paths straight to the functions. The last builds a real tree with a drive beside a
 * share, lists it with and without the share being named, and compares the names and attributes
 * seen.
 */
#include "linux_host/files/link_target.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>

#include "linux_host/files/linux_directory_source.h"

namespace nameseek {
namespace {

TEST(LinkTargetTest, NormalFormOfAPath) {
  // The ".." takes back the "c" before it, and empty and "." parts are dropped, which leaves a, b
  // and d.
  EXPECT_EQ(LexicallyNormal("/a//b/./c/../d/"), "/a/b/d");
  // At the root ".." has nothing to take back and is ignored.
  EXPECT_EQ(LexicallyNormal("/../.."), "/");
  EXPECT_EQ(LexicallyNormal("/"), "/");
}

TEST(LinkTargetTest, ALinkLeadsOntoAMountByItsTextAlone) {
  // For "../../mnt/share/x" in /home/u the two ".." strip the directory to nothing, then "mnt" and
  // "share" are added and the first point is reached. "/mnt/share2" does not match, because a
  // point must be followed by "/" or the end of the path. The directory "/mnt/share/.." is
  // normalised to /mnt first, so "notes.txt" stays off the share.
  const std::vector<std::string> points = {"/mnt/share", "/media/cloud"};
  struct Case {
    const char* text;
    const char* dir;
    bool leads;
  } cases[] = {
      {"/mnt/share", "/home/u", true},
      {"/mnt/share/docs/a.txt", "/home/u", true},
      {"../../mnt/share/x", "/home/u", true},
      {"../../../../../mnt/share", "/home/u", true},
      {"./../../media/cloud/", "/home/u", true},
      {"/mnt/share2", "/home/u", false},
      {"/mnt/sha", "/home/u", false},
      {"/mnt", "/home/u", false},
      {"share/x", "/mnt", true},
      {"notes.txt", "/mnt/share/..", false},
      {"", "/mnt/share", false},
      {"local/file", "/home/u", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LeadsOnto(c.text, c.dir, points), c.leads) << c.text << " in " << c.dir;
  }
  EXPECT_FALSE(LeadsOnto("/mnt/share", "/", {}));
}

// A drive's links into a file system that may hold are passed over, and
// only those: the walk never looks at their targets.
TEST(LinkTargetTest, TheWalkPassesOverLinksOntoAFileSystemThatMayHold) {
  const char* tmp = getenv("TMPDIR");
  std::string base = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/links-XXXXXX";
  // mkdtemp writes the final name over the X's in base itself, so the paths below must be built
  // after it.
  ASSERT_NE(mkdtemp(base.data()), nullptr);
  const std::string drive = base + "/drive", share = base + "/share";
  ASSERT_EQ(mkdir(drive.c_str(), 0755), 0);
  ASSERT_EQ(mkdir((drive + "/sub").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(share.c_str(), 0755), 0);
  ASSERT_EQ(mkdir((share + "/dir").c_str(), 0755), 0);
  for (const std::string& file : {share + "/file.txt", drive + "/local.txt"}) {
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    close(fd);
  }
  // Keyed by target, so two links with the same target would need another container. Relative
  // targets count from the link's own directory: "../../share/file.txt" in drive/sub is the
  // share's file. Some targets do not exist yet, which symlink allows.
  for (const auto& [target, link] : std::map<std::string, std::string>{
           {share + "/dir", "/to-dir"},
           {share + "/file.txt", "/to-file"},
           {"../../share/file.txt", "/sub/relative"},
           {"local.txt", "/to-local"},
           {base + "/hop", "/via-hop"},
           {"../via-share/file.txt", "/sub/via-dir-link"},
       }) {
    ASSERT_EQ(symlink(target.c_str(), (drive + link).c_str()), 0) << link;
  }
  // A link on the local disk on the way to the share, and a directory
  // link to the share that another link's path runs through.
  ASSERT_EQ(symlink((share + "/dir").c_str(), (base + "/hop").c_str()), 0);
  ASSERT_EQ(symlink(share.c_str(), (drive + "/via-share").c_str()), 0);
  // Lists one directory with a fresh source, so nothing kept from an earlier listing can affect
  // the result. The share is an ordinary local directory; only the SetMountsThatMayHold call makes
  // it count as one that may hold.
  const auto names = [&](bool share_may_hold, const char* dir) {
    LinuxDirectorySource source;
    source.SetDrive(3, drive);
    if (share_may_hold) source.SetMountsThatMayHold(3, {share});
    DirectoryListing listing;
    EXPECT_TRUE(source.ReadDirectory(3, dir, listing));
    std::map<std::string, int> seen;
    for (size_t i = 0; i < listing.size(); ++i) {
      seen[std::string(listing.HostName(i))] = listing.Attribute(i);
    }
    return seen;
  };
  using Seen = std::map<std::string, int>;
  // With no such mount named, links to files show as archive and links to directories as system.
  EXPECT_EQ(names(false, ""), (Seen{{"local.txt", kAttrArchive},
                                    {"via-hop", kAttrSystem},
                                    {"via-share", kAttrSystem},
                                    {"sub", kAttrDirectory},
                                    {"to-dir", kAttrSystem},
                                    {"to-file", kAttrArchive},
                                    {"to-local", kAttrArchive}}));
  EXPECT_EQ(names(false, "sub"),
            (Seen{{"relative", kAttrArchive}, {"via-dir-link", kAttrArchive}}));
  // The four links that end on the share are gone, among them via-hop, whose own text names only a
  // place beside the share. The link to local.txt stays.
  EXPECT_EQ(
      names(true, ""),
      (Seen{{"local.txt", kAttrArchive}, {"sub", kAttrDirectory}, {"to-local", kAttrArchive}}));
  // The text of via-dir-link never names the share: it goes up to the drive, then through
  // via-share, whose text leads there.
  EXPECT_EQ(names(true, "sub"), Seen{});
  EXPECT_EQ(system(("rm -rf '" + base + "'").c_str()), 0);
}

}  // namespace
}  // namespace nameseek
