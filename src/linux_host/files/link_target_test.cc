#include "linux_host/files/link_target.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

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

// The look at a link (the target alone wherever the text shows the way, name
// by name where it does not) must answer as resolving its text name by name
// does: passed over when it leads onto a file system that may hold or
// nowhere, else the target itself. Each link is looked at twice, the second
// time with the directories the first looks found known.
TEST(LinkTargetTest, TheLookAtALinkAnswersAsResolvingItNameByName) {
  const char* tmp = getenv("TMPDIR");
  std::string base = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/look-XXXXXX";
  ASSERT_NE(mkdtemp(base.data()), nullptr);
  const std::string drive = base + "/drive", dir = drive + "/d", share = base + "/share";
  for (const std::string& d :
       {drive, dir, dir + "/sub", drive + "/other", share, share + "/dir", base + "/share2"}) {
    ASSERT_EQ(mkdir(d.c_str(), 0755), 0) << d;
  }
  for (const std::string& file :
       {dir + "/file.txt", dir + "/sub/f", drive + "/other/g.txt", share + "/x.txt",
        share + "/dir/inner.txt", base + "/share2/y.txt"}) {
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0) << file;
    close(fd);
  }
  // Links the texts below lead through: to a directory of the drive, onto
  // the share and beside it, in a chain, and in a loop.
  const std::map<std::string, std::string> helpers = {
      {drive + "/dirlink", "other"},      {base + "/hop", share + "/dir"},
      {base + "/hop2", "share2"},         {dir + "/to-share", "../../share/x.txt"},
      {dir + "/to-to-share", "to-share"}, {dir + "/to-file", "file.txt"},
      {dir + "/loop1", "loop2"},          {dir + "/loop2", "loop1"},
  };
  for (const auto& [link, text] : helpers) {
    ASSERT_EQ(symlink(text.c_str(), link.c_str()), 0) << link;
  }
  enum Answer { kFile, kDirectory, kPassedOver };
  const struct {
    std::string text;
    Answer answer;
  } cases[] = {
      {"file.txt", kFile},
      {"sub/f", kFile},
      {"sub", kDirectory},
      {"missing", kPassedOver},
      {"sub/missing/f", kPassedOver},
      {"file.txt/x", kPassedOver},
      {"./file.txt", kFile},
      {"sub/../file.txt", kFile},
      {"sub//f", kFile},
      {"..", kDirectory},
      {"../other/g.txt", kFile},
      {"../d/file.txt", kFile},
      {"../d/to-to-share", kPassedOver},
      {"../d/sub/f", kFile},
      {"../..", kDirectory},
      {"../dirlink/g.txt", kFile},
      {"../../share/x.txt", kPassedOver},
      {"../../share", kPassedOver},
      {"../../share2/y.txt", kFile},
      {"../../hop/x", kPassedOver},
      {"../../hop/inner.txt", kPassedOver},  // the host would find it, through the link
      {"../../hop2/y.txt", kFile},
      {"to-share", kPassedOver},
      {"to-to-share", kPassedOver},
      {"to-file", kFile},
      {"loop1", kPassedOver},
      {share, kPassedOver},
      {share + "/x.txt", kPassedOver},
      {share + "/../share2/y.txt", kPassedOver},  // by the way it takes
      {base + "/share2/y.txt", kFile},
      {base + "/hop", kPassedOver},
      {base + "/hop/inner.txt", kPassedOver},
      {base + "/hop/", kPassedOver},
      {base + "/hop2/y.txt", kFile},
      {dir + "/file.txt", kFile},
      {dir + "/to-to-share", kPassedOver},
      {drive + "/dirlink/g.txt", kFile},
      {drive + "/other/g.txt", kFile},
      {"/", kDirectory},
  };
  std::vector<std::string> names;
  for (size_t i = 0; i < std::size(cases); ++i) {
    names.push_back("case" + std::to_string(i));
    ASSERT_EQ(symlink(cases[i].text.c_str(), (dir + "/" + names.back()).c_str()), 0);
  }
  const std::vector<std::string> holds = {share};
  const int dir_fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(dir_fd, 0);
  LinkLook look;
  for (int round = 0; round < 2; ++round) {
    for (size_t i = 0; i < std::size(cases); ++i) {
      const std::string& text = cases[i].text;
      // Name by name: passed over when the text leads onto the share, or
      // the target does not resolve.
      struct stat followed;
      const bool passed_by_name =
          LeadsOnto(text, dir, holds) || fstatat(dir_fd, names[i].c_str(), &followed, 0) != 0;
      struct stat st;
      const bool looked = look.Target(dir_fd, names[i].c_str(), dir, holds, st);
      EXPECT_EQ(!looked, passed_by_name) << text << ", round " << round;
      EXPECT_EQ(!looked, cases[i].answer == kPassedOver) << text;
      if (!looked || passed_by_name) continue;
      EXPECT_EQ(st.st_ino, followed.st_ino) << text;
      EXPECT_EQ(S_ISDIR(st.st_mode), cases[i].answer == kDirectory) << text;
      EXPECT_EQ(S_ISREG(st.st_mode), cases[i].answer == kFile) << text;
    }
  }
  close(dir_fd);
  EXPECT_EQ(system(("rm -rf '" + base + "'").c_str()), 0);
}

// A drive's links into a file system that may hold are passed over, and
// only those: the walk never looks at their targets.
TEST(LinkTargetTest, TheWalkPassesOverLinksOntoAFileSystemThatMayHold) {
  const char* tmp = getenv("TMPDIR");
  std::string base = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/links-XXXXXX";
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
  const auto names = [&](bool share_may_hold, const char* dir) {
    LinuxDirectorySource source;
    HostDrive host(3, drive);
    if (share_may_hold) host.mounts_that_may_hold = {share};
    source.SetDrive(host);
    DirectoryListing listing;
    EXPECT_TRUE(source.ReadDirectory(3, dir, listing));
    std::map<std::string, int> seen;
    for (size_t i = 0; i < listing.size(); ++i) {
      seen[std::string(listing.HostName(i))] = listing.Attribute(i);
    }
    return seen;
  };
  using Seen = std::map<std::string, int>;
  EXPECT_EQ(names(false, ""), (Seen{{"local.txt", kAttrArchive},
                                    {"via-hop", kAttrSystem},
                                    {"via-share", kAttrSystem},
                                    {"sub", kAttrDirectory},
                                    {"to-dir", kAttrSystem},
                                    {"to-file", kAttrArchive},
                                    {"to-local", kAttrArchive}}));
  EXPECT_EQ(names(false, "sub"),
            (Seen{{"relative", kAttrArchive}, {"via-dir-link", kAttrArchive}}));
  EXPECT_EQ(
      names(true, ""),
      (Seen{{"local.txt", kAttrArchive}, {"sub", kAttrDirectory}, {"to-local", kAttrArchive}}));
  EXPECT_EQ(names(true, "sub"), Seen{});
  EXPECT_EQ(system(("rm -rf '" + base + "'").c_str()), 0);
}

}  // namespace
}  // namespace nameseek
