#include "host_common/read_ahead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "machine/dos_interface.h"

namespace nameseek {
namespace {

constexpr int kDrive = 3;  // C:

// A drive in memory that keeps the books on its handles: which directory
// each is of, that every directory is opened beneath its own parent's, and
// that every handle is given back once. A directory can be made unreadable,
// a mount point, or held in its read until the test lets it go.
class BookedDrive : public ReadAheadDrive {
 public:
  struct Entry {
    std::string name;
    uint8_t attribute;
  };

  BookedDrive() { root_handle_ = Open(""); }

  void AddDirectory(const std::string& path, std::vector<Entry> entries) {
    tree_[path] = std::move(entries);
  }
  void MakeUnreadable(const std::string& path) { unreadable_.insert(path); }
  void MakeMountPoint(const std::string& path) { mount_points_.insert(path); }
  // The read of `path` waits, once begun, until Release.
  void Hold(const std::string& path) { held_ = path; }
  bool HeldReadBegun() const { return held_begun_; }
  void Release() { held_released_ = true; }
  // Every read takes a millisecond, as a cold disk's.
  void MakeSlow() { slow_ = true; }

  // The walk's handle on the root, as a host's walk has one.
  int root_handle() const { return root_handle_; }
  // A handle of the walk's own on directory `path`.
  int OpenForTheWalk(const std::string& path) { return Open(path); }

  // Handles open, the walk's root handle aside.
  size_t OpenHandles() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return open_.size() - 1;
  }
  // What went wrong: a parent handle of another directory, a handle given
  // back twice or never given.
  std::vector<std::string> Faults() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return faults_;
  }
  // The files whose details were asked, by path.
  std::set<std::string> DetailsAsked() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return details_asked_;
  }
  // The directories whose read through the read-ahead was begun.
  std::set<std::string> DirectoriesRead() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return directories_read_;
  }
  bool ReadBegun(const std::string& path) const { return ReadsBegun(path) > 0; }
  // How many reads of `path` through the read-ahead were begun.
  size_t ReadsBegun(const std::string& path) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = reads_begun_.find(path);
    return it == reads_begun_.end() ? 0 : it->second;
  }

  // Directory `path` as the walk reads it: a mount point is empty.
  void Read(const std::string& path, DirectoryListing& out) const {
    if (mount_points_.count(path) > 0) return;
    for (const Entry& entry : tree_.at(path)) out.AddUpperCased(entry.name, entry.attribute);
  }

  Outcome ReadDirectory(int parent, std::string_view path, size_t name_at, DirectoryListing& out,
                        int& opened) const override {
    const std::string dir(path);
    const std::string parent_path = name_at == 0 ? "" : dir.substr(0, name_at - 1);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      directories_read_.insert(dir);
      ++reads_begun_[dir];
      auto it = open_.find(parent);
      if (it == open_.end() || it->second != parent_path) {
        faults_.push_back("opened " + dir + " beneath handle " + std::to_string(parent));
      }
    }
    if (dir == held_) {
      held_begun_ = true;
      while (!held_released_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (slow_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (unreadable_.count(dir) > 0) return Outcome::kUnreadable;
    if (mount_points_.count(dir) > 0) return Outcome::kMountPoint;
    Read(dir, out);
    opened = Open(dir);
    return Outcome::kListed;
  }
  std::optional<EntryDetails> ReadDetails(int dir, std::string_view name) const override {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::string& path = open_.count(dir) > 0 ? open_[dir] : "?";
    details_asked_.insert((path.empty() ? "" : path + "/") + std::string(name));
    return std::nullopt;
  }
  int Hold(int handle) const override {
    std::string path;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto it = open_.find(handle);
      if (it == open_.end()) {
        faults_.push_back("held handle " + std::to_string(handle) + ", never given");
        return -1;
      }
      path = it->second;
    }
    return Open(path);
  }
  void Close(int handle) const override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (open_.erase(handle) == 0) faults_.push_back("closed " + std::to_string(handle) + " twice");
  }

 private:
  int Open(const std::string& path) const {
    std::lock_guard<std::mutex> lock(mutex_);
    open_[next_handle_] = path;
    return next_handle_++;
  }

  std::map<std::string, std::vector<Entry>> tree_;
  std::set<std::string> unreadable_;
  std::set<std::string> mount_points_;
  std::string held_;
  mutable std::atomic<bool> held_begun_{false};
  std::atomic<bool> held_released_{false};
  std::atomic<bool> slow_{false};
  mutable std::mutex mutex_;
  mutable std::map<int, std::string> open_;
  mutable int next_handle_ = 0;
  mutable std::vector<std::string> faults_;
  mutable std::set<std::string> details_asked_;
  mutable std::set<std::string> directories_read_;
  mutable std::map<std::string, size_t> reads_begun_;
  int root_handle_ = -1;
};

// Directories d0..d4, each with e0..e3 and a file, each of those with a
// file; a hidden directory the walk never enters.
void MakeTree(BookedDrive& drive) {
  std::vector<BookedDrive::Entry> root;
  for (int d = 0; d < 5; ++d) {
    const std::string dir = "d" + std::to_string(d);
    root.push_back({dir, kAttrDirectory});
    std::vector<BookedDrive::Entry> below{{"file", kAttrArchive}};
    for (int e = 0; e < 4; ++e) {
      const std::string sub = "e" + std::to_string(e);
      below.push_back({sub, kAttrDirectory});
      drive.AddDirectory(dir + "/" + sub, {{"f" + std::to_string(e), kAttrArchive}});
    }
    drive.AddDirectory(dir, below);
  }
  root.push_back({"hidden", kAttrDirectory | kAttrHidden});
  drive.AddDirectory("", root);
}

struct Walked {
  std::vector<std::string> order;   // every directory, in the walk's order
  std::vector<std::string> handed;  // those the read-ahead had ready
  std::vector<std::string> kept;    // of those, the ones whose handle came too
};

// Walks from `dir` depth first in directory order, as a host's walk does:
// the listing from the read-ahead when it has it, else read here; every
// listing checked against the drive's own. `before` runs before each
// directory.
void Walk(ReadAhead& read_ahead, const std::shared_ptr<BookedDrive>& drive, const std::string& dir,
          Walked& walked, const std::function<void(const std::string&)>& before) {
  before(dir);
  walked.order.push_back(dir);
  DirectoryListing want;
  drive->Read(dir, want);
  DirectoryListing listing;
  int handle = -1;
  if (std::optional<ReadAhead::Taken> taken = read_ahead.Take(kDrive, dir, listing)) {
    walked.handed.push_back(dir);
    handle = taken->handle;
    if (handle >= 0) walked.kept.push_back(dir);
    ASSERT_EQ(listing.size(), want.size()) << dir;
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(listing.HostName(i), want.HostName(i));
  } else {
    listing = want;
  }
  const bool own = handle < 0;
  if (own) handle = dir.empty() ? drive->root_handle() : drive->OpenForTheWalk(dir);
  read_ahead.Follow(kDrive, drive, dir, handle, listing);
  if (handle != drive->root_handle()) drive->Close(handle);
  for (size_t i = 0; i < listing.size(); ++i) {
    if (!WalkEnters(listing.Attribute(i))) continue;
    const std::string child = (dir.empty() ? "" : dir + "/") + std::string(listing.HostName(i));
    Walk(read_ahead, drive, child, walked, before);
  }
}

const std::vector<std::string> kWalkOrder = [] {
  std::vector<std::string> order{""};
  for (int d = 0; d < 5; ++d) {
    order.push_back("d" + std::to_string(d));
    for (int e = 0; e < 4; ++e)
      order.push_back(order.back().substr(0, 2) + "/e" + std::to_string(e));
  }
  return order;
}();

ReadAhead::Limits Limits(size_t descriptors = 64, size_t nodes = 1 << 15) {
  ReadAhead::Limits limits;
  limits.workers = 3;
  limits.descriptors = descriptors;
  limits.nodes = nodes;
  return limits;
}

void Pause(const std::string&) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

// Before the walk comes to each of `dirs`, waits until a worker has begun
// to read it: its listing is then the read-ahead's to hand over, the walk
// waiting for it if need be, however slowly the workers run. Before any
// other directory it pauses as Pause does. The wait has a generous end,
// for a directory that no worker reads: the test then sees it was not
// handed over.
std::function<void(const std::string&)> OnceTheWorkersBegan(
    const std::shared_ptr<BookedDrive>& drive, std::set<std::string> dirs) {
  return [drive, dirs = std::move(dirs)](const std::string& dir) {
    if (dirs.count(dir) == 0) return Pause(dir);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!drive->ReadBegun(dir) && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  };
}

// The directories of MakeTree that the workers read when the walk gives
// them time and the read-ahead has room: all but the root, d0 and d0/e0,
// each the first subdirectory of a directory the walk read itself.
std::set<std::string> ReadAheadOfMakeTree() {
  std::set<std::string> dirs(kWalkOrder.begin(), kWalkOrder.end());
  for (const char* walks : {"", "d0", "d0/e0"}) dirs.erase(walks);
  return dirs;
}

TEST(ReadAheadHandOver, EveryHandleIsOpenedBeneathItsParentAndGivenBackOnce) {
  // Each with the directories its workers surely read, whatever room the
  // others leave, and those whose listings come with their handles.
  struct Case {
    ReadAhead::Limits limits;
    std::set<std::string> read_ahead;
    std::vector<std::string> kept;
    std::string held;  // a read held until the walk is in d0
  };
  // Too few nodes for the directories below d1..d4 once d0's are known,
  // so that their listings keep their handles for the walk: one worker,
  // which reads d1 only once the walk has made d0's nodes.
  ReadAhead::Limits few_nodes = Limits(64, 1 + 5 + 4);
  few_nodes.workers = 1;
  const Case cases[] = {
      {Limits(), ReadAheadOfMakeTree(), {}, ""},
      {Limits(3), {"d1"}, {}, ""},  // few handles
      {few_nodes, {"d0/e1", "d0/e2", "d0/e3", "d1"}, {"d1"}, "d1"},
  };
  for (const Case& c : cases) {
    const ReadAhead::Limits& limits = c.limits;
    const std::string name =
        std::to_string(limits.descriptors) + " handles, " + std::to_string(limits.nodes) + " nodes";
    auto drive = std::make_shared<BookedDrive>();
    MakeTree(*drive);
    if (!c.held.empty()) drive->Hold(c.held);
    {
      ReadAhead read_ahead(limits);
      Walked walked;
      const auto before = OnceTheWorkersBegan(drive, c.read_ahead);
      Walk(read_ahead, drive, "", walked, [&](const std::string& dir) {
        if (dir == "d0/e0") drive->Release();
        before(dir);
      });
      EXPECT_EQ(walked.order, kWalkOrder) << name;
      for (const std::string& dir : c.read_ahead) {
        EXPECT_NE(std::find(walked.handed.begin(), walked.handed.end(), dir), walked.handed.end())
            << name << ": " << dir;
      }
      for (const std::string& dir : c.kept) {
        EXPECT_NE(std::find(walked.kept.begin(), walked.kept.end(), dir), walked.kept.end())
            << name << ": " << dir;
      }
      read_ahead.Clear();
      EXPECT_EQ(drive->OpenHandles(), 0u) << name;
      // The read-ahead goes with what it has read from the root on.
      DirectoryListing listing;
      EXPECT_FALSE(read_ahead.Take(kDrive, "", listing));
      drive->Read("", listing);
      read_ahead.Follow(kDrive, drive, "", drive->root_handle(), listing);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(drive->OpenHandles(), 0u) << name;
    EXPECT_EQ(drive->Faults(), std::vector<std::string>{}) << name;
  }
}

// A chain of directories, one below the other, under the root beside a
// directory of several: each level of the chain takes its parent's place
// in the read-ahead's tree. What lies below the chain's foot and beside
// the chain is still read ahead and handed over where the walk goes.
TEST(ReadAheadHandOver, AChainTakesItsParentsPlaceLevelByLevel) {
  auto drive = std::make_shared<BookedDrive>();
  drive->AddDirectory("", {{"chain", kAttrDirectory}, {"wide", kAttrDirectory}});
  std::string foot = "chain";
  for (int level = 0; level < 6; ++level) {
    drive->AddDirectory(foot, {{"f", kAttrArchive}, {"c", kAttrDirectory}});
    foot += "/c";
  }
  std::vector<BookedDrive::Entry> at_foot;
  std::vector<BookedDrive::Entry> wide;
  std::vector<std::string> want_order{""};
  for (int i = 0; i < 4; ++i) {
    const std::string name = "s" + std::to_string(i);
    at_foot.push_back({name, kAttrDirectory});
    wide.push_back({name, kAttrDirectory});
    drive->AddDirectory(foot + "/" + name, {{"f", kAttrArchive}});
    drive->AddDirectory("wide/" + name, {{"f", kAttrArchive}});
  }
  drive->AddDirectory(foot, at_foot);
  drive->AddDirectory("wide", wide);
  for (std::string dir = "chain";; dir += "/c") {
    want_order.push_back(dir);
    if (dir == foot) break;
  }
  for (int i = 0; i < 4; ++i) want_order.push_back(foot + "/s" + std::to_string(i));
  want_order.push_back("wide");
  for (int i = 0; i < 4; ++i) want_order.push_back("wide/s" + std::to_string(i));
  // The first subdirectory of each directory the walk reads it reads
  // itself; the others are read ahead, and below those every one.
  const std::set<std::string> read_ahead_dirs{foot + "/s1", foot + "/s2", foot + "/s3", "wide",
                                              "wide/s0",    "wide/s1",    "wide/s2",    "wide/s3"};
  {
    ReadAhead read_ahead(Limits());
    Walked walked;
    Walk(read_ahead, drive, "", walked, OnceTheWorkersBegan(drive, read_ahead_dirs));
    EXPECT_EQ(walked.order, want_order);
    for (const std::string& dir : read_ahead_dirs) {
      EXPECT_NE(std::find(walked.handed.begin(), walked.handed.end(), dir), walked.handed.end())
          << dir;
    }
    read_ahead.Clear();
    EXPECT_EQ(drive->OpenHandles(), 0u);
  }
  EXPECT_EQ(drive->OpenHandles(), 0u);
  EXPECT_EQ(drive->Faults(), std::vector<std::string>{});
}

// Threads are started as they are needed: none for a tree of one
// directory, those that read at all times once there is something to read
// ahead, those for a slow disk only once the disk turns slow; a run that
// can have no thread at all reads everything itself.
TEST(ReadAheadThreads, AreStartedAsTheyAreNeeded) {
  struct Case {
    const char* what;
    bool one_directory;
    bool slow;
    bool no_threads;
    size_t started;  // of 2 at all times and 3 for a slow disk
  };
  const Case cases[] = {
      {"a tree of one directory", true, false, false, 0},
      {"a tree read from memory", false, false, false, 2},
      {"a tree on a slow disk", false, true, false, 5},
      {"a run that can have no thread", false, true, true, 0},
  };
  for (const Case& c : cases) {
    auto drive = std::make_shared<BookedDrive>();
    if (c.one_directory) {
      drive->AddDirectory("", {{"file", kAttrArchive}, {"other", kAttrArchive}});
    } else {
      MakeTree(*drive);
    }
    if (c.slow) drive->MakeSlow();
    std::atomic<size_t> started{0};
    const auto start = [&started, &c](std::function<void()> body) {
      if (c.no_threads)
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
      ++started;
      return std::thread(std::move(body));
    };
    ReadAhead::Limits limits = Limits();
    limits.workers = 5;
    limits.workers_for_slow_disks = 3;
    // A read from memory can take longer than a disk's on a loaded machine
    // or under a sanitizer: here it is never taken for slow. The slow
    // disk's reads are measured as a run measures them.
    if (!c.slow) limits.slow_read_nanos = int64_t{60} * 1'000'000'000;
    {
      ReadAhead read_ahead(limits, start);
      Walked walked;
      // The workers ahead of the walk, so that it takes what they read and
      // a slow read is seen before the walk's end.
      Walk(read_ahead, drive, "", walked,
           c.one_directory || c.no_threads ? Pause
                                           : OnceTheWorkersBegan(drive, ReadAheadOfMakeTree()));
      if (c.one_directory) {
        EXPECT_EQ(walked.order, std::vector<std::string>{""}) << c.what;
      } else {
        EXPECT_EQ(walked.order, kWalkOrder) << c.what;
      }
      if (c.no_threads) {
        EXPECT_TRUE(walked.handed.empty()) << c.what;
      }
    }
    EXPECT_EQ(started, c.started) << c.what;
    EXPECT_EQ(drive->OpenHandles(), 0u) << c.what;
    EXPECT_EQ(drive->Faults(), std::vector<std::string>{}) << c.what;
  }
}

// A chain of directories, one below the other, that is all the read-ahead
// would hold: the walk reads each level itself, as it would alone, so the
// read-ahead knows no node there and starts no thread for it. Where the
// chain widens the workers start at once (if they had not), and read ahead
// what the walk does not read first.
TEST(ReadAheadThreads, AChainStartsNoneUntilItWidens) {
  struct Case {
    const char* what;
    std::string top;     // the chain's first directory
    size_t descriptors;  // the read-ahead's
    size_t started;      // threads started while the walk is in the chain
    bool foot_read_ahead;
  };
  const Case cases[] = {
      {"a chain from the walk's first directory", "", 64, 0, true},
      // Beside a directory of two; with no descriptor to spare for a
      // worker, the walk reads every directory itself.
      {"a chain in the root's last directory", "c", 2, 2, false},
  };
  for (const Case& c : cases) {
    auto drive = std::make_shared<BookedDrive>();
    std::vector<std::string> want_order;
    if (!c.top.empty()) {
      drive->AddDirectory("", {{"wide", kAttrDirectory}, {c.top, kAttrDirectory}});
      drive->AddDirectory("wide", {{"w0", kAttrDirectory}, {"w1", kAttrDirectory}});
      drive->AddDirectory("wide/w0", {});
      drive->AddDirectory("wide/w1", {});
      want_order = {"", "wide", "wide/w0", "wide/w1"};
    }
    std::vector<std::string> chain{c.top};
    for (int level = 0; level < 6; ++level) {
      const std::string& above = chain.back();
      drive->AddDirectory(above, {{"f", kAttrArchive}, {"c", kAttrDirectory}});
      chain.push_back(above.empty() ? "c" : above + "/c");
    }
    const std::string foot = chain.back();
    want_order.insert(want_order.end(), chain.begin(), chain.end());
    std::vector<BookedDrive::Entry> at_foot{{"f", kAttrArchive}};
    for (int i = 0; i < 4; ++i) {
      const std::string name = "s" + std::to_string(i);
      at_foot.push_back({name, kAttrDirectory});
      drive->AddDirectory(foot + "/" + name, {{"f", kAttrArchive}});
      want_order.push_back(foot + "/" + name);
    }
    drive->AddDirectory(foot, at_foot);
    std::atomic<size_t> started{0};
    const auto start = [&started](std::function<void()> body) {
      ++started;
      return std::thread(std::move(body));
    };
    ReadAhead::Limits limits = Limits(c.descriptors);
    limits.workers = 2;
    {
      ReadAhead read_ahead(limits, start);
      // As the walk comes to each directory: the threads started, the
      // nodes known.
      std::map<std::string, std::pair<size_t, size_t>> seen;
      Walked walked;
      const auto before = OnceTheWorkersBegan(
          drive, c.foot_read_ahead ? std::set<std::string>{foot + "/s1", foot + "/s2", foot + "/s3"}
                                   : std::set<std::string>{});
      Walk(read_ahead, drive, "", walked, [&](const std::string& dir) {
        seen[dir] = {started.load(), read_ahead.NodesKnown()};
        before(dir);
      });
      EXPECT_EQ(walked.order, want_order) << c.what;
      // Below the chain's first directory, where the walk comes from the
      // tree before it.
      for (size_t level = 1; level < chain.size(); ++level) {
        EXPECT_EQ(seen[chain[level]], std::make_pair(c.started, size_t{0}))
            << c.what << ": " << chain[level];
      }
      EXPECT_EQ(seen[foot + "/s0"].first, 2u) << c.what << ": the workers start at the foot";
      for (const std::string& dir : {foot + "/s1", foot + "/s2", foot + "/s3"}) {
        EXPECT_EQ(std::find(walked.handed.begin(), walked.handed.end(), dir) != walked.handed.end(),
                  c.foot_read_ahead)
            << c.what << ": " << dir;
      }
      read_ahead.Clear();
      EXPECT_EQ(drive->OpenHandles(), 0u) << c.what;
    }
    EXPECT_EQ(started, 2u) << c.what;
    EXPECT_EQ(drive->OpenHandles(), 0u) << c.what;
    EXPECT_EQ(drive->Faults(), std::vector<std::string>{}) << c.what;
  }
}

TEST(ReadAheadHandOver, TheWalkWaitsForAListingBeingRead) {
  auto drive = std::make_shared<BookedDrive>();
  MakeTree(*drive);
  drive->Hold("d2");
  std::thread releaser;
  {
    ReadAhead read_ahead(Limits());
    Walked walked;
    Walk(read_ahead, drive, "", walked, [&](const std::string& dir) {
      if (dir != "d2") return;
      while (!drive->HeldReadBegun()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      releaser = std::thread([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        drive->Release();
      });
    });
    releaser.join();
    EXPECT_EQ(walked.order, kWalkOrder);
    EXPECT_NE(std::find(walked.handed.begin(), walked.handed.end(), "d2"), walked.handed.end())
        << "d2 is the read-ahead's, read while the walk waited";
  }
  EXPECT_EQ(drive->OpenHandles(), 0u);
  EXPECT_EQ(drive->Faults(), std::vector<std::string>{});
}

TEST(ReadAheadHandOver, WhatTheDriveCannotReadTheWalkReadsItself) {
  auto drive = std::make_shared<BookedDrive>();
  MakeTree(*drive);
  drive->MakeUnreadable("d1");
  drive->MakeMountPoint("d3/e2");
  {
    ReadAhead read_ahead(Limits());
    Walked walked;
    // The walk comes to d1 and d3/e2 after the workers have been there.
    // Having no nodes for d1's directories, which the walk reads itself,
    // the read-ahead drops what it had and starts again where the walk is,
    // and again each time the walk leaves the tree it started from: at d3
    // too. It is that read of d3/e2 that the walk is handed.
    const auto read_ahead_of_d1 = OnceTheWorkersBegan(drive, {"d1"});
    size_t mount_point_reads = 0;
    Walk(read_ahead, drive, "", walked, [&](const std::string& dir) {
      read_ahead_of_d1(dir);
      if (dir == "d3") mount_point_reads = drive->ReadsBegun("d3/e2");
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (dir == "d3/e2" && drive->ReadsBegun(dir) == mount_point_reads &&
             std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    EXPECT_EQ(walked.order, kWalkOrder) << "d1's directories are still walked";
    const auto handed = [&](const std::string& dir) {
      return std::find(walked.handed.begin(), walked.handed.end(), dir) != walked.handed.end();
    };
    EXPECT_FALSE(handed("d1"));
    EXPECT_TRUE(handed("d3/e2")) << "a mount point is handed over, as an empty directory";
  }
  EXPECT_EQ(drive->OpenHandles(), 0u);
  EXPECT_EQ(drive->Faults(), std::vector<std::string>{});
}

// The details read ahead are those of the files whose DOS paths hold the
// text: in the name, in the directory's path (every file below), or across
// the separator between them.
TEST(ReadAheadHandOver, ReadsTheDetailsOfTheFilesWhosePathsHoldTheText) {
  struct Case {
    std::string text;
    std::set<std::string> files;
  };
  const auto each = [](const std::function<std::string(int)>& path, int n) {
    std::set<std::string> out;
    for (int i = 0; i < n; ++i) out.insert(path(i));
    return out;
  };
  const Case cases[] = {
      {"FILE", each([](int d) { return "d" + std::to_string(d) + "/file"; }, 5)},
      {"\\FILE", each([](int d) { return "d" + std::to_string(d) + "/file"; }, 5)},
      {"E1\\F", each([](int d) { return "d" + std::to_string(d) + "/e1/f1"; }, 5)},
      {"C:\\D3", {"d3/file", "d3/e0/f0", "d3/e1/f1", "d3/e2/f2", "d3/e3/f3"}},
      {"D3\\E", {"d3/e0/f0", "d3/e1/f1", "d3/e2/f2", "d3/e3/f3"}},
      {"ZQ", {}},
  };
  for (const Case& c : cases) {
    auto drive = std::make_shared<BookedDrive>();
    MakeTree(*drive);
    ReadAhead read_ahead(Limits());
    read_ahead.ReadDetailsOfPathsHolding(c.text);
    Walked walked;
    Walk(read_ahead, drive, "", walked, OnceTheWorkersBegan(drive, ReadAheadOfMakeTree()));
    const std::set<std::string> asked = drive->DetailsAsked();
    for (const std::string& file : asked)
      EXPECT_EQ(c.files.count(file), 1u) << c.text << ": " << file;
    // Of the directories the read-ahead read, every such file.
    for (const std::string& dir : walked.handed) {
      for (const std::string& file : c.files) {
        if (file.substr(0, file.rfind('/')) == dir) {
          EXPECT_EQ(asked.count(file), 1u) << c.text << ": " << file;
        }
      }
    }
    EXPECT_GE(walked.handed.size(), walked.order.size() / 2) << c.text;
  }
}

// Each state a directory can be in when the walk comes to it or passes it
// by, made through the gate of a held read: the one worker claims d1 and
// d2 together, nearest first, and reads them in turn, so that while d1's
// read is held d2 is claimed and d3 queued, and while d2's is held d1 is
// read. The walk goes from the root straight to `taken`, dropping what
// lies before it.
TEST(ReadAheadStates, EachMoveOfTheWalkFromEachState) {
  struct Case {
    const char* what;
    std::string held;               // the read that waits until released
    std::string unreadable;         // a directory the drive cannot read, or ""
    std::string target;             // the directory in the state
    std::string taken;              // the directory the walk takes next
    bool handed;                    // the walk has the target's listing from the read-ahead
    bool read_ahead;                // a worker began to read the target
    std::optional<size_t> in_hand;  // listings in hand after the walk's move
  };
  const Case cases[] = {
      {"queued, taken over by the walk", "d1", "", "d3", "d3", false, false, 0},
      {"queued, dropped from the queue", "d1", "", "d3", "d4", false, false, 0},
      {"claimed, taken over by the walk", "d1", "", "d2", "d2", false, false, 0},
      {"claimed, abandoned to its worker", "d1", "", "d2", "d4", false, false, 0},
      // Released as the walk comes to it: it waits, or finds it read.
      {"reading, waited for", "d1", "", "d1", "d1", true, true, std::nullopt},
      {"reading, abandoned to its worker", "d1", "", "d1", "d4", false, true, 0},
      {"read, taken", "d2", "", "d1", "d1", true, true, 1},
      {"read, dropped", "d2", "", "d1", "d3", false, true, 0},
      {"unread, left to the walk", "d2", "d1", "d1", "d1", false, true, 1},
  };
  for (const Case& c : cases) {
    auto drive = std::make_shared<BookedDrive>();
    MakeTree(*drive);
    drive->Hold(c.held);
    if (!c.unreadable.empty()) drive->MakeUnreadable(c.unreadable);
    ReadAhead::Limits limits = Limits();
    limits.workers = 1;
    {
      ReadAhead read_ahead(limits);
      DirectoryListing root;
      ASSERT_FALSE(read_ahead.Take(kDrive, "", root));
      drive->Read("", root);
      read_ahead.Follow(kDrive, drive, "", drive->root_handle(), root);
      while (!drive->HeldReadBegun()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      EXPECT_EQ(read_ahead.ListingsInHand(), 2u) << c.what << ": d1 and d2 claimed";
      std::thread releaser;
      if (c.taken == c.held) releaser = std::thread([&] { drive->Release(); });
      DirectoryListing listing;
      const std::optional<ReadAhead::Taken> taken = read_ahead.Take(kDrive, c.taken, listing);
      if (releaser.joinable()) releaser.join();
      EXPECT_EQ(taken.has_value(), c.handed) << c.what;
      if (taken) {
        DirectoryListing want;
        drive->Read(c.taken, want);
        ASSERT_EQ(listing.size(), want.size()) << c.what;
        for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(listing.HostName(i), want.HostName(i));
        if (taken->handle >= 0) drive->Close(taken->handle);
      }
      if (c.in_hand) {
        EXPECT_EQ(read_ahead.ListingsInHand(), *c.in_hand) << c.what;
      }
      drive->Release();
    }
    EXPECT_EQ(drive->DirectoriesRead().count(c.target), c.read_ahead ? 1u : 0u) << c.what;
    EXPECT_EQ(drive->OpenHandles(), 0u) << c.what;
    EXPECT_EQ(drive->Faults(), std::vector<std::string>{}) << c.what;
  }
}

}  // namespace
}  // namespace nameseek
