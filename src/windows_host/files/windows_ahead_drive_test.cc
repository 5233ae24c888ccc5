#include "windows_host/files/windows_ahead_drive.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>

#include "host_common/noting_ahead_drive_test_util.h"
#include "host_common/read_ahead.h"
#include "machine/dta.h"
#include "windows_host/files/find_listing.h"
#include "windows_host/files/windows_drives.h"
#include "windows_host/files/windows_test_util.h"

namespace nameseek {
namespace {

using testing::TempTree;

// Directories three levels deep, a few files in each, a hidden directory
// that the walk never enters, and names that upper-case alike.
void MakeTree(const TempTree& tree) {
  for (int a = 0; a < 5; ++a) {
    const std::wstring d = L"d" + std::to_wstring(a);
    tree.MakeDirectory(d);
    tree.MakeFile(d + L"\\top.txt", static_cast<uint64_t>(a));
    for (int b = 0; b < 4; ++b) {
      const std::wstring e = d + L"\\e" + std::to_wstring(b);
      tree.MakeDirectory(e);
      for (int c = 0; c < 3; ++c)
        tree.MakeFile(e + L"\\file" + std::to_wstring(c), static_cast<uint64_t>(c + b));
      tree.MakeDirectory(e + L"\\f");
      tree.MakeFile(e + L"\\f\\deep.txt", 9);
    }
  }
  tree.MakeDirectory(L"hidden");
  tree.MakeFile(L"hidden\\inside.txt", 1);
  SetFileAttributesW(tree.PathOf(L"hidden").c_str(),
                     FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN);
}

void ExpectSame(const DirectoryListing& got, const DirectoryListing& want, const std::string& dir) {
  ASSERT_EQ(got.size(), want.size()) << dir;
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got.HostName(i), want.HostName(i)) << dir;
    EXPECT_EQ(got.DosName(i), want.DosName(i)) << dir;
    EXPECT_EQ(got.Attribute(i), want.Attribute(i)) << dir;
    ASSERT_TRUE(got.Details(i)) << dir << ": every entry comes with its details";
    EXPECT_EQ(got.Details(i)->size, want.Details(i)->size) << dir;
    EXPECT_EQ(got.Details(i)->date, want.Details(i)->date) << dir;
    EXPECT_EQ(got.Details(i)->time, want.Details(i)->time) << dir;
  }
}

struct Walked {
  size_t directories = 0;
  size_t handed_over = 0;  // listings the read-ahead had ready
};

// Walks the tree from `dir` depth first in directory order, as the walk
// does, taking each listing from `read_ahead` when it has it and checking
// it against a read of its own. Before a folder that is `queued` for the
// workers it waits until one has begun it, however slowly they run: it is
// then the read-ahead's to hand over.
void Walk(ReadAhead& read_ahead, const std::shared_ptr<const NotingDrive>& reads, int drive,
          const std::string& dir, Walked& walked, bool queued = false) {
  // A generous end, for a folder no worker reads: the test then sees it
  // was not handed over.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (queued && !reads->Begun(dir) && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  DirectoryListing expected;
  ASSERT_TRUE(ReadFoundListing(LongPathOf(drive, dir), FolderPlace{}, expected)) << dir;
  DirectoryListing listing;
  const std::optional<ReadAhead::Taken> taken = read_ahead.Take(drive, dir, listing);
  if (taken) {
    ++walked.handed_over;
    ExpectSame(listing, expected, dir);
  } else {
    listing = expected;
  }
  ++walked.directories;
  const size_t holds = reads->Holds();
  read_ahead.Follow(drive, reads, dir, 0, listing);
  // Queued for the workers: every subfolder of a listing that a worker
  // read and followed, all but the first of one that the walk's follow
  // began to read ahead below (taking a hold on it for their opens).
  const bool all_queued = taken && taken->handle < 0;
  const bool rest_queued = reads->Holds() > holds;
  bool first = true;
  for (size_t i = 0; i < listing.size(); ++i) {
    if (!WalkEnters(listing.Attribute(i))) continue;
    const bool child_queued = all_queued || (rest_queued && !first);
    first = false;
    Walk(read_ahead, reads, drive, dir + "/" + std::string(listing.HostName(i)), walked,
         child_queued);
  }
}

TEST(WindowsReadAhead, HandsOverInTheWalksOrderWhatTheWalkWouldRead) {
  TempTree tree;
  MakeTree(tree);
  ReadAhead::Limits limits;
  limits.workers = 3;
  limits.descriptors = 1 << 20;
  ReadAhead read_ahead(limits);
  const auto reads = std::make_shared<const NotingDrive>(std::make_shared<const WindowsAheadDrive>(
      tree.drive(), PlaceOf(LongPathOf(tree.drive(), ""))));
  Walked walked;
  Walk(read_ahead, reads, tree.drive(), tree.dir(), walked);
  EXPECT_EQ(walked.directories, 1u + 5 + 5 * 4 * 2) << "the hidden directory is not entered";
  // The walk waits for the workers: they read all but the root's first
  // folders.
  EXPECT_GE(walked.handed_over, walked.directories / 2);
  read_ahead.Clear();
  EXPECT_EQ(read_ahead.ListingsInHand(), 0u);
  EXPECT_EQ(read_ahead.NodesKnown(), 0u);
}

TEST(WindowsReadAhead, TheDrivesWalkReadsTheSameWithAndWithoutIt) {
  TempTree tree;
  MakeTree(tree);
  WindowsDrives alone;
  WindowsDrives with_threads;
  with_threads.SetReadAheadThreads(4);
  // Twice: the second walk begins where the read-ahead does not expect it.
  for (int round = 0; round < 2; ++round) {
    std::vector<std::string> dirs{tree.dir()};
    while (!dirs.empty()) {
      const std::string dir = dirs.back();
      dirs.pop_back();
      DirectoryListing want, got;
      ASSERT_TRUE(alone.ReadDirectory(tree.drive(), dir, want)) << dir;
      ASSERT_TRUE(with_threads.ReadDirectory(tree.drive(), dir, got)) << dir;
      ExpectSame(got, want, dir);
      // Depth first in directory order: the first subdirectory on top.
      for (size_t i = want.size(); i-- > 0;) {
        if (WalkEnters(want.Attribute(i)))
          dirs.push_back(dir + "/" + std::string(want.HostName(i)));
      }
    }
  }
}

}  // namespace
}  // namespace nameseek
