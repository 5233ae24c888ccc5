// Opening below a held directory, both ways the host may offer: each case
// of the table is opened with openat2 and again one name at a time, as a
// host before Linux 5.6 opens; both ways open the same directory, or both
// refuse, for the same cause.
#include "linux_host/files/open_beneath.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "linux_host/files/listing_reader.h"

namespace nameseek {
namespace {

enum class Way { kOpenat2, kOneNameAtATime };

// Twenty names of 250 bytes: a way far longer than PATH_MAX.
std::string LongWay() {
  std::string way;
  for (int level = 0; level < 20; ++level) way += std::string(250, 'd') + "/";
  return way;
}

struct OpenCase {
  const char* name;
  std::string path;         // below the tree's root
  std::vector<int> errors;  // what the refusal may say; none: it opens
  bool mounted;             // run with a tmpfs mounted on a/mnt
};

// How a failing case is named in GoogleTest's message.
void PrintTo(const OpenCase& c, std::ostream* out) { *out << c.name; }
void PrintTo(Way way, std::ostream* out) {
  *out << (way == Way::kOpenat2 ? "openat2" : "one name at a time");
}

// A link is refused as a link (ELOOP) or, where the open asks for a
// directory, as no directory (ENOTDIR): either way it is not followed.
const std::vector<int> kLink = {ELOOP, ENOTDIR};

const OpenCase kCases[] = {
    {"APlainWay", "a/b/c", {}, false},
    {"ALinkOnTheWay", "up/b", kLink, false},
    {"ALinkAtTheEnd", "a/to_b", kLink, false},
    {"AFileOnTheWay", "a/file/c", {ENOTDIR}, false},
    {"AMissingNameOnTheWay", "a/none/c", {ENOENT}, false},
    {"AMissingNameAtTheEnd", "a/b/none", {ENOENT}, false},
    {"AMountOnTheWay", "a/mnt/inside", {EXDEV}, true},
    {"AMountAtTheEnd", "a/mnt", {EXDEV}, true},
    {"APathLongerThanPathMax", LongWay() + "bottom", {}, false},
    {"ALinkBeyondPathMax", LongWay() + "to_bottom", kLink, false},
    {"AMissingNameBeyondPathMax", LongWay() + "none", {ENOENT}, false},
};

// What one open came to: the error, or the directory opened.
struct Outcome {
  int error = 0;
  dev_t device = 0;
  ino_t inode = 0;
};

class BeneathOpenerTest : public ::testing::TestWithParam<std::tuple<Way, OpenCase>> {
 protected:
  void SetUp() override {
    std::string pattern = (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
    pattern += "/nameseek-beneath.XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    for (const char* dir : {"a", "a/b", "a/b/c", "a/mnt"}) MakeDirectory(dir);
    ASSERT_EQ(symlink("a", Path("up").c_str()), 0);
    ASSERT_EQ(symlink("b", Path("a/to_b").c_str()), 0);
    const int file = open(Path("a/file").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(file, 0);
    close(file);
    MakeLongWay();
  }

  void TearDown() override { EXPECT_EQ(system(("rm -rf '" + root_ + "'").c_str()), 0); }

  std::string Path(const std::string& below) const { return root_ + "/" + below; }

  void MakeDirectory(const char* below) { ASSERT_EQ(mkdir(Path(below).c_str(), 0755), 0); }

  // The long way, made a name at a time as no path that long can be
  // given to mkdir, with "bottom" and a link to it at its end.
  void MakeLongWay() {
    int fd = open(root_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const std::string name(250, 'd');
    for (int level = 0; level < 20; ++level) {
      ASSERT_EQ(mkdirat(fd, name.c_str(), 0755), 0);
      const int next = openat(fd, name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      close(fd);
      ASSERT_GE(next, 0);
      fd = next;
    }
    ASSERT_EQ(mkdirat(fd, "bottom", 0755), 0);
    ASSERT_EQ(symlinkat("bottom", fd, "to_bottom"), 0);
    struct stat st;
    ASSERT_EQ(fstatat(fd, "bottom", &st, 0), 0);
    bottom_ = {0, st.st_dev, st.st_ino};
    close(fd);
  }

  // The directory that a case that opens names, to compare the open with.
  Outcome Expected(const OpenCase& c) const {
    if (c.path.size() > PATH_MAX) return bottom_;
    struct stat st;
    EXPECT_EQ(stat(Path(c.path).c_str(), &st), 0) << c.path;
    return {0, st.st_dev, st.st_ino};
  }

  // Opens `path` below the root as the walk opens a directory to list it.
  Outcome OpenBelowRoot(Way way, const std::string& path) const {
    const int at = open(root_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (at < 0) return {errno, 0, 0};
    BeneathOpener opener;
    if (way == Way::kOneNameAtATime) opener.UseOneNameAtATime();
    const int fd = opener.Open(at, path, kListFlags);
    const int error = errno;
    close(at);
    if (fd < 0) return {error, 0, 0};
    struct stat st;
    fstat(fd, &st);
    close(fd);
    return {0, st.st_dev, st.st_ino};
  }

  // The same in a mount namespace of its own, with a tmpfs on a/mnt that
  // holds a directory "inside"; the mount goes with the namespace. Skips
  // where no namespace can be made (not root).
  Outcome OpenWithAMount(Way way, const std::string& path) const {
    int pipe_fds[2];
    EXPECT_EQ(pipe2(pipe_fds, O_CLOEXEC), 0);
    const pid_t child = fork();
    if (child == 0) {
      close(pipe_fds[0]);
      Outcome outcome{-1, 0, 0};
      if (unshare(CLONE_NEWNS) != 0 ||
          mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
          mount("tmpfs", Path("a/mnt").c_str(), "tmpfs", 0, "size=1m") != 0 ||
          mkdir(Path("a/mnt/inside").c_str(), 0755) != 0) {
        outcome.error = -errno;  // below 0: no mount
      } else {
        outcome = OpenBelowRoot(way, path);
      }
      const bool written = write(pipe_fds[1], &outcome, sizeof outcome) == sizeof outcome;
      _exit(written ? 0 : 1);
    }
    close(pipe_fds[1]);
    Outcome outcome{-1, 0, 0};
    const bool read_whole = read(pipe_fds[0], &outcome, sizeof outcome) == sizeof outcome;
    close(pipe_fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(read_whole && WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return outcome;
  }

  std::string root_;
  Outcome bottom_;
};

TEST_P(BeneathOpenerTest, OpensOrRefusesAsTheWayIs) {
  const auto& [way, c] = GetParam();
  if (way == Way::kOpenat2) {
    BeneathOpener probe;
    const int at = open(root_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(at, 0);
    const int fd = probe.Open(at, "a", kListFlags);
    if (fd >= 0) close(fd);
    close(at);
    if (!probe.ResolvesInOneCall()) GTEST_SKIP() << "no openat2 on this host";
  }
  const Outcome outcome = c.mounted ? OpenWithAMount(way, c.path) : OpenBelowRoot(way, c.path);
  if (outcome.error < 0) GTEST_SKIP() << "cannot mount here: " << strerror(-outcome.error);
  if (!c.errors.empty()) {
    EXPECT_NE(std::find(c.errors.begin(), c.errors.end(), outcome.error), c.errors.end())
        << (outcome.error == 0 ? "opened" : strerror(outcome.error));
    return;
  }
  const Outcome expected = Expected(c);
  EXPECT_EQ(outcome.error, 0) << strerror(outcome.error);
  EXPECT_EQ(outcome.device, expected.device);
  EXPECT_EQ(outcome.inode, expected.inode);
}

// "Openat2_ALinkOnTheWay", "OneNameAtATime_ALinkOnTheWay".
std::string WayAndCaseName(const ::testing::TestParamInfo<BeneathOpenerTest::ParamType>& info) {
  const auto& [way, c] = info.param;
  return std::string(way == Way::kOpenat2 ? "Openat2" : "OneNameAtATime") + "_" + c.name;
}

INSTANTIATE_TEST_SUITE_P(BothWays, BeneathOpenerTest,
                         ::testing::Combine(::testing::Values(Way::kOpenat2, Way::kOneNameAtATime),
                                            ::testing::ValuesIn(kCases)),
                         WayAndCaseName);

}  // namespace
}  // namespace nameseek
