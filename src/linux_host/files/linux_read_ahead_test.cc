#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "host_common/noting_ahead_drive_test_util.h"
#include "host_common/read_ahead.h"
#include "linux_host/files/linux_ahead_drive.h"
#include "linux_host/files/linux_directory_source.h"

namespace nameseek {
namespace {

constexpr int kDrive = 3;  // C:

// A tree of directories a few levels deep and wide, files in each, made
// for one test and given back after it; and a walk of it in the walk's
// order that asks a read-ahead first, as the host's walk does.
class ReadAheadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/ra-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    for (int a = 0; a < 6; ++a) {
      const std::string d = "d" + std::to_string(a);
      Make(d, a);
      for (int b = 0; b < 5; ++b) {
        const std::string e = d + "/e" + std::to_string(b);
        Make(e, b);
        for (int c = 0; c < 3; ++c) Make(e + "/f" + std::to_string(c), c + 1);
      }
    }
    // G\P's subdirectory Q0 and beside P names as long as P\Q0 that end
    // alike: the walk may ask for one of them after it leaves Q0 out.
    Make("g", 0);
    Make("g/p", 0);
    Make("g/p/q0", 1);
    for (int i = 0; i < 8; ++i) Make("g/p" + std::to_string(i) + "q0", 4);
    Make(".hidden", 2);  // never entered
    layout_ = std::make_shared<const DriveLayout>();
    ahead_ = std::make_shared<const NotingDrive>(std::make_shared<const LinuxAheadDrive>(layout_));
  }
  void TearDown() override {
    const std::string command = "rm -rf '" + root_ + "'";
    EXPECT_EQ(system(command.c_str()), 0);
  }

  // Directory `dir` with `files` files of `files` bytes each.
  void Make(const std::string& dir, int files) {
    ASSERT_EQ(mkdir((root_ + "/" + dir).c_str(), 0755), 0);
    for (int i = 0; i < files; ++i) {
      const std::string path = root_ + "/" + dir + "/file" + std::to_string(i);
      const int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0644);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(write(fd, "xxxxxxxx", static_cast<size_t>(files)), files);
      close(fd);
    }
  }

  int OpenDir(const std::string& dir) {
    return open((root_ + (dir.empty() ? "" : "/" + dir)).c_str(),
                O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }

  static void ExpectSame(const DirectoryListing& got, const DirectoryListing& want,
                         const std::string& dir) {
    ASSERT_EQ(got.size(), want.size()) << dir;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got.HostName(i), want.HostName(i)) << dir;
      EXPECT_EQ(got.DosName(i), want.DosName(i)) << dir;
      EXPECT_EQ(got.Attribute(i), want.Attribute(i)) << dir;
    }
  }

  struct Walked {
    size_t directories = 0;
    size_t handed_over = 0;                 // listings the read-ahead had ready
    std::vector<std::string> handed;        // the directories of those listings
    std::vector<std::string> with_details;  // host paths of files with details
    bool within_bounds = true;
    size_t waits = 0;  // for directories the workers were to read
  };

  // Walks the tree from `dir` depth first in directory order, as the walk
  // does, skipping the directories `skip` says, taking each listing from
  // `read_ahead` when it has it and checking it against a read of its own.
  // `pause` lets the workers get ahead before each directory; before one
  // that is `queued` for them the walk waits until a worker has begun it,
  // however slowly the workers run: it is then the read-ahead's to hand
  // over. Within tight bounds what is queued may wait for room until the
  // walk comes to it: there the walk waits only once, as soon as the first
  // directories are queued, for the nearest of them.
  void Walk(ReadAhead& read_ahead, const std::string& dir, Walked& walked,
            const std::function<bool(const std::string&)>& skip, const ReadAhead::Limits& limits,
            std::chrono::microseconds pause = std::chrono::microseconds(300), bool queued = false) {
    std::this_thread::sleep_for(pause);
    if (queued && wait_for_ == WaitFor::kEveryQueued) WaitUntilBegun(dir);
    walked.within_bounds &= read_ahead.DescriptorsOpen() <= limits.descriptors &&
                            read_ahead.ListingsInHand() <= limits.listings &&
                            read_ahead.NodesKnown() <= limits.nodes;
    DirectoryListing listing;
    int fd = -1;
    std::optional<ReadAhead::Taken> taken = read_ahead.Take(kDrive, dir, listing);
    if (taken) {
      ++walked.handed_over;
      walked.handed.push_back(dir);
      fd = taken->handle;
    }
    const int own = OpenDir(dir);
    ASSERT_GE(own, 0) << dir;
    DirectoryListing expected;
    ASSERT_TRUE(reader_.Read(own, *layout_, dir, expected));
    if (taken) {
      ExpectSame(listing, expected, dir);
      for (size_t i = 0; i < listing.size(); ++i) {
        if (listing.Details(i)) {
          const std::string name(listing.HostName(i));
          walked.with_details.push_back((dir.empty() ? "" : dir + "/") + name);
          struct stat st;
          ASSERT_EQ(fstatat(own, name.c_str(), &st, 0), 0);
          EXPECT_EQ(listing.Details(i)->size, static_cast<uint64_t>(st.st_size)) << name;
          EXPECT_EQ(listing.Details(i)->date, reader_.DetailsOf(st).date) << name;
          EXPECT_EQ(listing.Details(i)->time, reader_.DetailsOf(st).time) << name;
        }
      }
    } else {
      listing = expected;
    }
    if (fd < 0)
      fd = own;
    else
      close(own);
    ++walked.directories;
    const size_t holds = ahead_->Holds();
    read_ahead.Follow(kDrive, ahead_, dir, fd, listing);
    // Queued for the workers: every subdirectory of a listing that a
    // worker read and had room to follow (it gave its handle up), all but
    // the first of one that the walk's follow began to read ahead below
    // (taking a hold on it for their opens).
    const bool all_queued =
        taken && taken->handle < 0 && dir.size() <= read_ahead::kLongestPathReadBelow;
    const bool rest_queued = ahead_->Holds() > holds;
    if (rest_queued && wait_for_ == WaitFor::kFirstQueued && walked.waits == 0) {
      // The first directories queued, before any other: the nearest of
      // them is claimed first, whatever the bounds.
      ++walked.waits;
      WaitUntilBegun(SecondSubdirectory(dir, listing));
    }
    bool first = true;
    for (size_t i = 0; i < listing.size(); ++i) {
      if (!WalkEnters(listing.Attribute(i))) continue;
      const bool child_queued = all_queued || (rest_queued && !first);
      first = false;
      const std::string child = (dir.empty() ? "" : dir + "/") + std::string(listing.HostName(i));
      if (!skip(child)) Walk(read_ahead, child, walked, skip, limits, pause, child_queued);
    }
    close(fd);
  }

  // Waits until a worker has begun to read `dir`; a generous end, for a
  // directory no worker reads: the test then sees it was not handed over.
  void WaitUntilBegun(const std::string& dir) const {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!ahead_->Begun(dir) && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  // The path of the second subdirectory the walk enters of `dir`.
  static std::string SecondSubdirectory(const std::string& dir, const DirectoryListing& listing) {
    size_t seen = 0;
    for (size_t i = 0; i < listing.size(); ++i) {
      if (WalkEnters(listing.Attribute(i)) && ++seen == 2) {
        return (dir.empty() ? "" : dir + "/") + std::string(listing.HostName(i));
      }
    }
    return "";
  }

  // Waits a little for the workers to let go of what was dropped.
  static bool GivesEverythingBack(const ReadAhead& read_ahead) {
    for (int i = 0; i < 500; ++i) {
      if (read_ahead.DescriptorsOpen() == 0 && read_ahead.ListingsInHand() == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  static ReadAhead::Limits Roomy() {
    ReadAhead::Limits limits;
    limits.workers = 3;
    limits.descriptors = 64;
    return limits;
  }

  std::string root_;
  std::shared_ptr<const DriveLayout> layout_;
  std::shared_ptr<const NotingDrive> ahead_;
  // Which directories queued for the workers the walk waits for (see
  // Walk): within bounds that leave room for few listings, descriptors or
  // nodes only the first; with no worker none.
  enum class WaitFor { kEveryQueued, kFirstQueued, kNone };
  WaitFor wait_for_ = WaitFor::kEveryQueued;
  ListingReader reader_;
};

const auto kEnterAll = [](const std::string&) { return false; };

TEST_F(ReadAheadTest, HandsEachListingOverInTheWalksOrder) {
  ReadAhead read_ahead(Roomy());
  Walked walked;
  Walk(read_ahead, "", walked, kEnterAll, Roomy());
  EXPECT_EQ(walked.directories, 1u + 6 + 30 + 90 + 11);
  // The root is the walk's own; most of the rest were ready.
  EXPECT_GT(walked.handed_over, walked.directories / 2);
  read_ahead.Clear();
  EXPECT_TRUE(GivesEverythingBack(read_ahead));
}

// Threads start once the walk has its first subdirectories, as many as can be
// had; with none, the walk reads every directory itself and nothing is
// held for it.
TEST_F(ReadAheadTest, WithoutThreadsTheWalkReadsEverythingItself) {
  size_t asked = 0;
  ReadAhead read_ahead(Roomy(), [&](std::function<void()>) -> std::thread {
    ++asked;
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  });
  EXPECT_EQ(asked, 0u) << "no thread before the walk begins";
  wait_for_ = WaitFor::kNone;
  Walked walked;
  Walk(read_ahead, "", walked, kEnterAll, Roomy());
  EXPECT_EQ(asked, 1u) << "one refusal is enough";
  EXPECT_EQ(walked.directories, 1u + 6 + 30 + 90 + 11);
  EXPECT_EQ(walked.handed_over, 0u);
  EXPECT_TRUE(GivesEverythingBack(read_ahead));
}

// Each node keeps its whole path: below a long path nothing is read ahead,
// so that a chain thousands deep costs the read-ahead no more than a short
// one; the walk reads those directories itself, and they are the same.
TEST_F(ReadAheadTest, ReadsNothingAheadBelowALongPath) {
  std::string dir = "chain";
  Make(dir, 1);
  for (int level = 0; level < 12; ++level) {
    dir += "/" + std::string(200, static_cast<char>('a' + level));
    Make(dir, 1);
  }
  ReadAhead read_ahead(Roomy());
  Walked walked;
  Walk(read_ahead, "", walked, kEnterAll, Roomy(), std::chrono::milliseconds(2));
  EXPECT_EQ(walked.directories, 1u + 6 + 30 + 90 + 11 + 13);
  size_t deep = 0;
  for (const std::string& handed : walked.handed) {
    const size_t parent = handed.rfind('/');
    EXPECT_LE(parent == std::string::npos ? 0 : parent, 1024u) << handed.size();
    if (handed.starts_with("chain/")) ++deep;
  }
  EXPECT_GT(deep, 0u) << "the chain's upper directories are read ahead";
  read_ahead.Clear();
  EXPECT_TRUE(GivesEverythingBack(read_ahead));
}

TEST_F(ReadAheadTest, DropsWhatTheWalkPassesAndFindsItsPlaceAgain) {
  ReadAhead read_ahead(Roomy());
  Walked walked;
  // Whole subtrees left out, and one directory deep down: the walk goes
  // on past what it skips, and each listing is still the directory's own.
  const auto skip = [](const std::string& dir) {
    return dir == "d1" || dir.find("/e3") != std::string::npos || dir == "d4/e0/f2" ||
           dir == "g/p/q0";
  };
  Walk(read_ahead, "", walked, skip, Roomy());
  EXPECT_EQ(walked.directories, 1u + 5 + 5 * 4 + 5 * 4 * 3 - 1 + 11 - 1);
  EXPECT_GT(walked.handed_over, walked.directories / 2);
  // A walk that goes back to where it was starts the read-ahead again.
  Walk(read_ahead, "d2", walked, kEnterAll, Roomy());
  read_ahead.Clear();
  EXPECT_TRUE(GivesEverythingBack(read_ahead));
}

TEST_F(ReadAheadTest, GivesBackItsDescriptorsAndKeepsFewerAfterwards) {
  ReadAhead::Limits limits = Roomy();
  limits.descriptors = 16;
  // With room for two listings, what the walk left holds its directories
  // open for the subdirectories queued below them.
  limits.listings = 2;
  ReadAhead read_ahead(limits);
  wait_for_ = WaitFor::kFirstQueued;
  Walked walked;
  Walk(
      read_ahead, "", walked, [](const std::string& dir) { return dir >= "d3"; }, limits);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(read_ahead.GiveBackDescriptors());
  EXPECT_TRUE(GivesEverythingBack(read_ahead));
  // The rest of the walk, on half as many.
  limits.descriptors /= 2;
  Walk(read_ahead, "d3", walked, kEnterAll, limits);
  EXPECT_TRUE(walked.within_bounds);
  read_ahead.Clear();
  EXPECT_TRUE(GivesEverythingBack(read_ahead));
  EXPECT_FALSE(read_ahead.GiveBackDescriptors());
}

TEST_F(ReadAheadTest, StaysWithinEveryBoundAndStillHandsOver) {
  struct Case {
    const char* what;
    size_t listings, bytes, descriptors, nodes;
  };
  const Case cases[] = {
      {"one listing in hand", 1, 1 << 20, 64, 1000},
      {"a few bytes of listings", 100, 1, 64, 1000},
      {"three descriptors", 100, 1 << 20, 3, 1000},
      {"a few nodes known ahead", 100, 1 << 20, 64, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReadAhead::Limits limits;
    limits.workers = 4;
    limits.listings = c.listings;
    limits.bytes = c.bytes;
    limits.descriptors = c.descriptors;
    limits.nodes = c.nodes;
    ReadAhead read_ahead(limits);
    Walked walked;
    wait_for_ = WaitFor::kFirstQueued;
    Walk(read_ahead, "", walked, kEnterAll, limits, std::chrono::microseconds(1000));
    EXPECT_EQ(walked.directories, 1u + 6 + 30 + 90 + 11);
    EXPECT_TRUE(walked.within_bounds);
    EXPECT_GT(walked.handed_over, 0u);
    read_ahead.Clear();
    EXPECT_TRUE(GivesEverythingBack(read_ahead));
  }
}

TEST_F(ReadAheadTest, ReadsTheDetailsOfTheFilesWhosePathsHoldTheText) {
  ReadAhead read_ahead(Roomy());
  // Files "file1" of every directory, and every file below D2\E4.
  read_ahead.ReadDetailsOfPathsHolding("FILE1");
  Walked walked;
  Walk(
      read_ahead, "", walked, [](const std::string& dir) { return dir.rfind("d2", 0) != 0; },
      Roomy());
  ASSERT_FALSE(walked.with_details.empty());
  for (const std::string& path : walked.with_details) {
    EXPECT_NE(path.find("/file1"), std::string::npos) << path;
  }
  read_ahead.Clear();
  ReadAhead every_file(Roomy());
  every_file.ReadDetailsOfPathsHolding("C:\\D2\\E4");
  Walked below;
  Walk(
      every_file, "", below, [](const std::string& dir) { return dir.rfind("d2", 0) != 0; },
      Roomy());
  size_t below_e4 = 0;
  for (const std::string& path : below.with_details) {
    EXPECT_EQ(path.rfind("d2/e4/", 0), 0u) << path;
    ++below_e4;
  }
  EXPECT_GT(below_e4, 0u);
}

}  // namespace
}  // namespace nameseek
