// Reading ahead of a walk, for every host: worker threads open and read the
// directories that the walk will enter next, nearest first in the walk's
// own order (depth first, each directory's subdirectories in directory
// order), while the walk's thread works on what it has. A worker reads a
// directory through the host (ReadAheadDrive), beneath its parent, which
// the read-ahead holds by a handle of its own. With a listing come the
// details of the files whose DOS path holds the search text, the only ones
// the walk asks, where the host's listings lack them.
//
// The hand-over: every directory known ahead is a node of a tree in the
// walk's order, and the walk's thread goes from node to node as it enters
// the directories. A listing that is ready is taken without a lock (the
// node's state is an atomic); only a directory that no worker has begun is
// read by the walk itself. The workers claim the nearest directories from a
// heap of their own, a few at a time. What is read ahead is bounded whatever
// the tree: listings and their bytes, nodes known ahead, and a share of the
// process's descriptors.
//
// The parts, each of one concern: the nodes and the protocol of their
// states, drawn with who moves which to which (read_ahead_node.h); the
// work queue and the workers' sleep (read_ahead_queue.h); the bounds
// (read_ahead_budget.h); the spare storage (read_ahead_pools.h); the
// threads and the slow-disk watch (read_ahead_threads.h). This class joins
// them: the walk's side in read_ahead.cc, the workers' in
// read_ahead_workers.cc; which details the walk asks is
// details_the_walk_asks.h's.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "dos_services/directory_listing.h"
#include "host_common/brief_lock.h"
#include "host_common/read_ahead_budget.h"
#include "host_common/read_ahead_drive.h"
#include "host_common/read_ahead_node.h"
#include "host_common/read_ahead_pools.h"
#include "host_common/read_ahead_queue.h"
#include "host_common/read_ahead_threads.h"

namespace nameseek {

// True for an entry whose attribute a walk of every file enters: a
// directory neither hidden nor system.
bool WalkEnters(uint8_t attribute);

class ReadAhead {
 public:
  struct Limits {
    size_t workers = 0;
    // Of them, the ones that read only while the disk is slow to answer:
    // from memory more threads than the cores only wait for each other,
    // while a cold disk serves many reads at once.
    size_t workers_for_slow_disks = 0;
    // A read that takes longer than this, and a microsecond an entry more,
    // is slow: the disk's, not memory's. From memory a directory opens and
    // reads in a few microseconds, a large one in about a fifth of a
    // microsecond per entry more.
    int64_t slow_read_nanos = 100'000;
    size_t descriptors = 0;  // handles at most open at once for the read-ahead
    // Listings read or being read, not yet the walk's, and the memory of
    // those read. Enough that a directory whose read takes milliseconds
    // (tens of thousands of entries) is begun that long before the walk
    // comes to it, a few thousand directories ahead.
    size_t listings = 8192;
    size_t bytes = 12 << 20;
    size_t nodes = 1 << 15;  // directories known ahead, read or not
  };

  // Starts a worker thread running its argument, as the host's threads
  // are to run (Linux: with the signals blocked that the walk's thread
  // takes). Throws as std::thread does when no thread can be had.
  using StartThread = std::function<std::thread(std::function<void()>)>;

  // With `limits.workers` threads, each started by `start` (by default a
  // plain std::thread) when it is needed: those that read at all times
  // when the walk has its first subdirectories to read ahead, those for a
  // slow disk once the disk turns slow. A thread that cannot be had is done
  // without.
  explicit ReadAhead(const Limits& limits, const StartThread& start = {});
  // Stops the workers, waits for them and closes every handle.
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // The upper-cased search text: the details of every ordinary file whose
  // DOS path ("C:\DIR\FILE") holds it are read with its listing. Empty (the
  // default): no details are read ahead. Set before the walk begins.
  void ReadDetailsOfPathsHolding(std::string text);

  // A listing that was read ahead, now the walk's.
  struct Taken {
    // The directory's handle, the walk's to keep (and close), when the
    // read-ahead had no room for what lies below it; else -1.
    int handle = -1;
  };
  // Directory `dir` of drive `drive` is the one the walk reads next: its
  // listing when it was read ahead, moved into `out` (empty on entry),
  // waiting for a worker that is reading it. Nothing when the walk is to
  // read it itself and then call Follow. Everything read ahead that comes
  // before `dir` in the walk's order is dropped: the walk has passed it.
  std::optional<Taken> Take(int drive, std::string_view dir, DirectoryListing& out);

  // The walk has directory `dir` of drive `drive`, read through `reads`,
  // open as `handle` (which stays the walk's) with `listing`, from Take or
  // read by itself after Take: the directories below it that the walk will
  // enter are read ahead.
  void Follow(int drive, const std::shared_ptr<const ReadAheadDrive>& reads, std::string_view dir,
              int handle, const DirectoryListing& listing);

  // Drops everything read ahead and closes its handles; from now on the
  // read-ahead keeps half as many open. False when it had none open.
  bool GiveBackDescriptors();
  // Drops everything read ahead.
  void Clear();

  // How many handles the read-ahead holds open now (or is about to open
  // for the directories its workers have claimed).
  size_t DescriptorsOpen() const;
  // How many listings it holds for the walk, read or being read.
  size_t ListingsInHand() const { return budget_.ListingsInHand(); }
  // How many directories it knows ahead of the walk, read or not.
  size_t NodesKnown() const { return budget_.NodesKnown(); }

 private:
  using Node = read_ahead::Node;
  using Queued = read_ahead::Queued;
  using Held = read_ahead::Held;
  struct Worker;

  // --- The workers' side (read_ahead_workers.cc)
  // A worker, of those that read only while the disk is slow when
  // `for_slow_disks`.
  void Work(bool for_slow_disks);
  // Claims the nearest directories there is room for into the worker's
  // batch; false when there is nothing to claim now.
  bool ClaimBatch(Worker& worker);
  void ReadClaimed(Node& node, Worker& worker);
  // The details the walk will ask of `listing`'s files, read from the
  // directory open as `handle`.
  void ReadDetailsAhead(const Node& node, int handle, DirectoryListing& listing,
                        Worker& worker) const;
  // Hands `node`'s listing over, with its `children`, and queues them
  // (`queued`); false when the walk dropped the node meanwhile.
  bool Publish(Node& node, bool readable, std::vector<Node*>& children,
               const std::vector<Queued>& queued);
  // Queues `entries` for the workers and wakes as many as are idle.
  void Enqueue(const std::vector<Queued>& entries);

  // --- Both sides
  // How many subdirectories of `listing` the walk enters.
  static size_t SubdirectoryCount(const DirectoryListing& listing);
  // True when the subdirectories of `path` may be read ahead.
  static bool ReadsAheadBelow(std::string_view path);
  // Nodes (reserved) for the subdirectories of `parent`'s listing that the
  // walk enters, opened from `held`, taken from `spares`, into `out` and
  // `queued`.
  void MakeChildren(Node& parent, const DirectoryListing& listing,
                    const std::shared_ptr<Held>& held, std::vector<Node*>& spares,
                    std::vector<Node*>& out, std::vector<Queued>& queued);

  // --- The walk's side (read_ahead.cc)
  // The node after `node` in the walk's order, or nullptr: its first child,
  // or with `skip_subtree` (`node` and everything below it dropped) the
  // next one beyond it. What the walk leaves behind is passed.
  Node* After(Node* node, bool skip_subtree);
  // True when `node` is directory `dir`.
  bool IsFor(const Node& node, std::string_view dir) const;
  // The node for `dir`, the walk's next or one after a few it skips; the
  // nodes passed are dropped. nullptr when the walk is not where the
  // read-ahead expected it.
  Node* Expect(std::string_view dir);
  // Takes `node`'s listing, or leaves it for the walk to read.
  std::optional<Taken> TakeFrom(Node& node, DirectoryListing& out);
  // When `node` (the walk's now) is the last subdirectory of its parent,
  // which the walk holds too, `node` takes its parent's place in the tree
  // and the parent is passed: a chain of directories, one below the other,
  // then costs one node wherever it is, not one (and its path) per level,
  // and none once it is all the tree holds.
  void TakeLastParentsPlace(Node& node);
  // Drops `top` and everything below it: what a worker holds, its worker
  // recycles, the rest is passed.
  void DropSubtree(Node* top);
  void DropAll();
  // Brings the listing the walk will most likely take after `node`'s
  // toward the walk's cache.
  void PrefetchNext(const Node& node) const;
  // The walk took a listing of `bytes` (0: none) from the hand: room for
  // the workers again, perhaps.
  void TookListing(size_t bytes);
  // A handle of its own on the directory open as `handle` for the opens
  // of its subdirectories, or nullptr.
  std::shared_ptr<Held> Hold(const ReadAheadDrive& reads, int handle);
  // The root node of a read-ahead from directory `dir`.
  Node* StartAt(int drive, const std::shared_ptr<const ReadAheadDrive>& reads,
                std::string_view dir);

  const Limits limits_;
  std::string search_text_;
  read_ahead::Budget budget_;
  read_ahead::Queue queue_;
  // The workers' lock: the queue's heap, the pools' shared spares.
  BriefLock mutex_;
  read_ahead::Pools pools_;
  read_ahead::SlowDisk slow_disk_;
  // The node whose listing the walk waits for.
  std::atomic<Node*> walk_waits_for_{nullptr};

  // The walk's own.
  int drive_ = 0;
  // Every drive the nodes were read through, kept for the workers that
  // may still read through one.
  std::vector<std::shared_ptr<const ReadAheadDrive>> drives_;
  Node* root_ = nullptr;
  Node* current_ = nullptr;     // the node the walk took last
  std::string last_dir_;        // the path of current_ when the walk took it
  bool start_pending_ = false;  // the walk reads a directory to start from

  // Last: its workers are stopped and joined before the rest goes.
  read_ahead::Threads threads_;
};

}  // namespace nameseek
