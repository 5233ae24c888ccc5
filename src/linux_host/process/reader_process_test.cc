#include "linux_host/process/reader_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "linux_host/files/linux_directory_source.h"
#include "linux_host/process/detached_process.h"

namespace nameseek {
namespace {

constexpr int kDrive = 5;  // E:

class ReaderProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/reader-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    mkdir((root_ + "/Sub").c_str(), 0755);
    mkdir((root_ + "/Sub/mnt").c_str(), 0755);
    for (const char* name : {"a.txt", "A.TXT", "Sub/b.dat", ".hidden"}) {
      const int fd = open((root_ + "/" + name).c_str(), O_WRONLY | O_CREAT, 0644);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(write(fd, "12345", 5), 5);
      close(fd);
    }
    ASSERT_EQ(symlink("a.txt", (root_ + "/link").c_str()), 0);
    ASSERT_EQ(symlink("gone", (root_ + "/dangling").c_str()), 0);
  }
  void TearDown() override { EXPECT_EQ(system(("rm -rf '" + root_ + "'").c_str()), 0); }

  HostDrive Drive() const {
    HostDrive drive(kDrive, root_);
    drive.mount_points = {"Sub/mnt"};
    return drive;
  }

  std::string root_;
};

std::string Lines(const DirectoryListing& listing) {
  std::string lines;
  for (size_t i = 0; i < listing.size(); ++i) {
    lines += std::string(listing.HostName(i)) + "|" + std::string(listing.DosName(i)) + "|" +
             std::to_string(listing.Attribute(i)) + "|" +
             std::to_string(listing.Details(i).has_value()) + "\n";
  }
  return lines;
}

// What the reader hands over is what the walk reads here itself.
TEST_F(ReaderProcessTest, ReadsWhatTheWalkReadsItself) {
  LinuxDirectorySource here;
  here.SetDrive(Drive());
  ReaderProcess reader(Drive(), {}, nullptr);
  ASSERT_FALSE(reader.left());
  for (const char* dir : {"", "Sub", "Sub/mnt"}) {
    DirectoryListing expected, got;
    ASSERT_TRUE(here.ReadDirectory(kDrive, dir, expected));
    ASSERT_TRUE(reader.ReadDirectory(dir, got));
    EXPECT_EQ(Lines(got), Lines(expected)) << dir;
  }
  DirectoryListing none;
  EXPECT_FALSE(reader.ReadDirectory("missing", none));
  uint8_t attribute = kAttrArchive;
  const std::optional<EntryDetails> details = reader.ReadDetails("Sub", "b.dat", attribute);
  ASSERT_TRUE(details);
  EXPECT_EQ(details->size, 5u);
  EXPECT_EQ(attribute, kAttrArchive);
  attribute = kAttrArchive;
  EXPECT_FALSE(reader.ReadDetails("", "nothing", attribute));
  attribute = kAttrArchive;
  ASSERT_TRUE(reader.ReadDetails("", "Sub", attribute));
  EXPECT_EQ(attribute, kAttrSystem);  // no longer a regular file
  EXPECT_FALSE(reader.went());
}

TEST_F(ReaderProcessTest, EndsAndIsReapedOnceClosed) {
  {
    ReaderProcess reader(Drive(), {}, nullptr);
    DirectoryListing root;
    ASSERT_TRUE(reader.ReadDirectory("", root));
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (ReapEndedDetached() > 0 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(ReapEndedDetached(), 0u);
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

// The details of the files whose paths hold the search text come with
// their listing; the others' are asked for when needed.
TEST_F(ReaderProcessTest, SendsTheDetailsOfTheHitsWithTheirListing) {
  ReaderProcess reader(Drive(), {.search_text = "E:\\SUB\\B"}, nullptr);
  DirectoryListing sub, root;
  ASSERT_TRUE(reader.ReadDirectory("Sub", sub));
  ASSERT_TRUE(reader.ReadDirectory("", root));
  for (const DirectoryListing* listing : {&sub, &root}) {
    for (size_t i = 0; i < listing->size(); ++i) {
      const bool hit = listing->HostName(i) == "b.dat";
      EXPECT_EQ(listing->Details(i).has_value(), hit || listing->HostName(i) == "link")
          << listing->HostName(i);
      if (hit) {
        EXPECT_EQ(listing->Details(i)->size, 5u);
      }
    }
  }
}

// Once the run is to end, the reader is not waited for and is left.
TEST_F(ReaderProcessTest, IsLeftOnceTheRunIsToEnd) {
  ReaderProcess reader(Drive(), {}, [] { return true; });
  DirectoryListing listing;
  const auto began = std::chrono::steady_clock::now();
  EXPECT_FALSE(reader.ReadDirectory("", listing));
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(1));
  EXPECT_TRUE(reader.left());
  EXPECT_FALSE(reader.went());
  EXPECT_TRUE(listing.empty());
  uint8_t attribute = kAttrArchive;
  EXPECT_FALSE(reader.ReadDetails("", "a.txt", attribute));
}

// A chain of `levels` directories below `root`, "l0/l1/...", each holding
// a file "f"; the host paths of its levels, from the top.
std::vector<std::string> MakeChain(const std::string& root, size_t levels) {
  std::vector<std::string> dirs;
  std::string dir;
  for (size_t i = 0; i < levels; ++i) {
    dir += (dir.empty() ? "l" : "/l") + std::to_string(i);
    EXPECT_EQ(mkdir((root + "/" + dir).c_str(), 0755), 0);
    const int fd = open((root + "/" + dir + "/f").c_str(), O_WRONLY | O_CREAT, 0644);
    EXPECT_GE(fd, 0);
    close(fd);
    dirs.push_back(dir);
  }
  return dirs;
}

bool Lists(const DirectoryListing& listing, std::string_view name) {
  for (size_t i = 0; i < listing.size(); ++i) {
    if (listing.HostName(i) == name) return true;
  }
  return false;
}

// A walk that does not take what comes keeps the reader from reading on
// beyond its window: what changes deeper meanwhile is seen as it is when
// the walk gets there. With one thread and with a read-ahead alike. The
// chain is the drive's one directory, the reader's own to read: beside
// another, its top would be a read-ahead worker's whenever one came to it
// first, and a worker reads what lies below a directory of its own as far
// as the read-ahead's bounds (those of a local walk) reach.
TEST_F(ReaderProcessTest, ReadsNoFurtherAheadThanTheWalkHasRoomFor) {
  constexpr size_t kLevels = 3 * ReaderProcess::kStreamRoom;
  const std::string top = root_ + "/deep";
  ASSERT_EQ(mkdir(top.c_str(), 0755), 0);
  const std::vector<std::string> chain = MakeChain(top, kLevels);
  for (const size_t threads : {size_t{1}, size_t{4}}) {
    ReaderProcess reader(HostDrive(kDrive, top), {"", WalkThreads{threads, 0}}, nullptr);
    DirectoryListing listing;
    ASSERT_TRUE(reader.ReadDirectory("", listing));
    // Time for a reader that does not wait to read the whole chain.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::string mark = "new" + std::to_string(threads);
    for (const std::string& dir : chain) {
      const int fd = open((top + "/" + dir + "/" + mark).c_str(), O_WRONLY | O_CREAT, 0644);
      ASSERT_GE(fd, 0);
      close(fd);
    }
    for (size_t i = 0; i < kLevels; ++i) {
      listing.Clear();
      ASSERT_TRUE(reader.ReadDirectory(chain[i], listing)) << chain[i];
      EXPECT_TRUE(Lists(listing, "f")) << chain[i];
      // Read before the change at most as far as the window reaches: the
      // root and the chain's first kStreamRoom - 1 levels.
      if (i >= ReaderProcess::kStreamRoom) {
        EXPECT_TRUE(Lists(listing, mark)) << threads << " threads, level " << i;
      }
    }
    EXPECT_FALSE(reader.went());
  }
}

// A walk that reads elsewhere than the reader expects (a directory passed
// over, one read again, one out of order) gets each listing as it is.
TEST_F(ReaderProcessTest, AWalkElsewhereThanExpectedReadsEachDirectoryAsItIs) {
  const std::vector<std::string> chain = MakeChain(root_, 10);
  ReaderProcess reader(Drive(), {}, nullptr);
  LinuxDirectorySource here;
  here.SetDrive(Drive());
  for (const std::string& dir :
       {std::string(), chain[0], chain[2], chain[2], chain[1], std::string("Sub"), chain[9],
        std::string("missing"), std::string("Sub/mnt")}) {
    DirectoryListing expected, got;
    const bool readable = here.ReadDirectory(kDrive, dir, expected);
    EXPECT_EQ(reader.ReadDirectory(dir, got), readable) << dir;
    EXPECT_EQ(Lines(got), Lines(expected)) << dir;
  }
  uint8_t attribute = kAttrArchive;
  const std::optional<EntryDetails> details = reader.ReadDetails(chain[5], "f", attribute);
  ASSERT_TRUE(details);
  EXPECT_EQ(details->size, 0u);
  EXPECT_FALSE(reader.went());
}

}  // namespace
}  // namespace nameseek
