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

  ReaderProcess::Drive Drive(std::string search_text = "") const {
    return {kDrive, root_, {"Sub/mnt"}, {}, -1, std::move(search_text)};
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
  here.SetDrive(kDrive, root_);
  here.SetMountPoints(kDrive, {"Sub/mnt"});
  ReaderProcess reader(Drive(), nullptr);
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
    ReaderProcess reader(Drive(""), nullptr);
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
  ReaderProcess reader(Drive("E:\\SUB\\B"), nullptr);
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
  ReaderProcess reader(Drive(), [] { return true; });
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

}  // namespace
}  // namespace nameseek
