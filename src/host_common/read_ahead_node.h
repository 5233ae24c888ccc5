// The read-ahead's node: one directory known ahead of the walk, in the
// tree of the walk's order, and the protocol by which the walk's thread
// and the workers hand it to each other. The parts around it: the work
// queue (read_ahead_queue.h), the bounds on what is held
// (read_ahead_budget.h), the spare storage (read_ahead_pools.h), the
// threads and the slow-disk watch (read_ahead_threads.h); the walk's side
// is read_ahead.cc, the workers' read_ahead_workers.cc.
//
// The states of a node, in its word (the state in the low byte, above it
// a generation raised at each recycling, so that a heap entry or a claim
// made for an earlier use never matches):
//
//   kSpare      in a pool; no thread but its pool's owner looks at it
//   kQueued     in the tree, with an entry in the heap: a worker may claim it
//   kClaimed    in a worker's batch, not begun: the walk may still take it
//   kReading    a worker reads it: the walk that wants it waits
//   kRead       its listing is ready for the walk
//   kUnread     the drive could not read it: the walk reads it itself
//   kWalk       the walk's: it reads (or has read) the directory itself
//   kDropped    dropped by the walk while queued: its heap entry is void,
//               the walk recycles it
//   kAbandoned  dropped by the walk while a worker holds it (claimed or
//               reading): that worker recycles it
//
// Who moves which state to which ("W" the walk's thread, "w" a worker):
//
//   kSpare    -> kQueued    W or w  making the children of a directory, before
//                                   anyone else can reach the node
//   kSpare    -> kWalk      W       a root
//   kQueued   -> kWalk      W       store: the first child of a directory the
//                                   walk read, before it is queued or reached
//                                   (the walk reads that one itself)
//   kQueued   -> kClaimed   w       CAS, with the workers' lock held
//   kQueued   -> kWalk      W       CAS: the walk takes it over
//   kQueued   -> kDropped   W       CAS: the walk passed it
//   kClaimed  -> kReading   w       CAS: the read begins
//   kClaimed  -> kWalk      W       CAS: the walk takes it over
//   kClaimed  -> kAbandoned W       CAS: the walk passed it
//   kReading  -> kRead      w       CAS, with the listing and the children
//   kReading  -> kUnread    w       CAS
//   kReading  -> kAbandoned W       CAS: the walk passed it
//   kRead     -> kWalk      W       store: the walk takes the listing
//   kUnread   -> kWalk      W       store
//   kAbandoned -> kSpare    w       recycled into the worker's spares
//   kWalk, kDropped, kRead, kUnread -> kSpare
//                           W       recycled once passed (a node passed in
//                                   kRead or kUnread keeps that state
//                                   until then; nothing looks at it)
//
// A timeline of one directory read ahead, and the two races:
//
//   walk:    Follow(parent) ......... Take(dir): kRead -> kWalk, listing
//   worker:  claim: kQueued -> kClaimed -> kReading -> read -> kRead
//
//   walk:    Take(dir) while kQueued/kClaimed: CAS to kWalk; the worker's
//            CAS to kClaimed/kReading fails and it moves on
//   walk:    Take(dir) while kReading: waits on the word until kRead/kUnread
//   walk:    passes dir while kClaimed/kReading: CAS to kAbandoned; the
//            worker's next CAS fails, it gives back the node and its children
//
// Invariants:
// - Only the walk's thread moves a node out of kRead, kUnread, kWalk and
//   kDropped, and only the worker that claimed it out of kClaimed into
//   kReading, kReading into kRead/kUnread, and kAbandoned into kSpare. Every
//   other move is a CAS between exactly these two threads.
// - A node's fields other than its word are written by one thread at a
//   time: the maker before it is queued, the worker between kReading and
//   its move out of kReading, the walk once it is kRead, kUnread, kWalk or
//   kDropped, and the recycler in kAbandoned or once passed.
// - The walk links and unlinks the tree (parent, children) only for nodes
//   it holds; a worker's children reach the tree only by the CAS that
//   publishes their parent.
// - Nodes are never freed before the read-ahead: a stale heap entry may
//   always look at its node's word.
//
// The memory orders (every atomic not named here is sequentially
// consistent; the counters and flags need that, see each part):
// - The word's CAS out of kReading is sequentially consistent, so at least
//   a release: the listing, the handle, the bytes and the children written
//   before it are the walk's once its acquire load sees kRead or kUnread.
// - The walk's stores out of kRead and kUnread are relaxed: no other
//   thread looks at the node from there on.
// - WordFor's relaxed load reads the generation, which only the node's
//   holder changes (at recycling).
// - The word set on a spare node made a child is relaxed: the node reaches
//   the workers through the lock of the heap, and the walk through its
//   parent's publishing CAS.
// - The walk's wait on a word and `walk_waits_for_` pair as a Dekker
//   handshake (both sequentially consistent): the walk names the node then
//   looks at its word, the worker moves the word then looks at the name;
//   at least one sees the other, and the wait itself returns once the word
//   has moved.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "dos_services/directory_listing.h"
#include "host_common/brief_lock.h"
#include "host_common/read_ahead_drive.h"

namespace nameseek::read_ahead {

class Budget;
class Queue;

// The workers' lock, taken for a few hundred nanoseconds: it guards the
// work queue's heap and the pools' shared spares. Functions that need it
// held take it as an argument.
using SharedLock = std::lock_guard<BriefLock>;

// A position in the walk's order.
using Order = unsigned __int128;

// A directory held open for the opens of its subdirectories; closed when
// the last of them has been opened or dropped. Its handle counts against
// the descriptors' share; closing it may make room for a worker.
struct Held {
  Held(int held_handle, const ReadAheadDrive& drive_reads, Budget& held_budget, Queue& held_queue);
  ~Held();
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;

  const int handle;
  // Kept alive by the read-ahead's list of drives.
  const ReadAheadDrive& reads;
  Budget& budget;
  Queue& queue;
};

// Aligned so that the first look at a node, its word and whether it is the
// directory the walk asks for, takes one cache line.
struct alignas(64) Node {
  enum State : uint32_t {
    kSpare,
    kQueued,
    kClaimed,
    kReading,
    kRead,
    kUnread,
    kWalk,
    kDropped,
    kAbandoned,
  };
  static uint32_t Word(uint32_t generation, State state) { return generation << 8 | state; }
  static State StateOf(uint32_t word) { return static_cast<State>(word & 0xFF); }
  static uint32_t GenerationOf(uint32_t word) { return word >> 8; }
  uint32_t WordFor(State state) const {
    return Word(GenerationOf(word.load(std::memory_order_relaxed)), state);
  }
  std::atomic<uint32_t> word{Word(0, kSpare)};
  // Of `path`: its size, its own name's size and the name's first bytes.
  static constexpr size_t kNameHead = 44;
  uint32_t path_size = 0;
  uint32_t name_size = 0;
  char name_head[kNameHead];

  // Sets `path` to `parent` and `name` joined.
  void SetPath(std::string_view parent_path, std::string_view name);
  // Gives back its handle, if it has one.
  void CloseHandle();
  // Everything of it given back, its storage kept within bounds, and its
  // generation raised: a spare, every claim on it and entry of it void.
  void Clean();

  Node* parent = nullptr;
  uint32_t index = 0;  // among the parent's children
  // The walk's order: each node's children share out the span of numbers
  // after its own, in directory order. Where a deep and wide tree has used
  // the span up, children share their parent's next number: only the
  // order in which they are read suffers.
  Order order = 0;
  Order span = 0;
  // True once the subdirectories have nodes (or there are none); false
  // when the read-ahead had no room for them.
  bool expanded = false;
  std::vector<Node*> children;  // nullptr for each the walk has passed
  std::string path;             // below the drive's root
  size_t name_at = 0;           // where the directory's own name begins in `path`
  std::string dos_path;
  const ReadAheadDrive* reads = nullptr;
  std::shared_ptr<Held> opened_from;  // until the directory is opened
  int handle = -1;
  size_t bytes = 0;
  DirectoryListing listing;
};

// A node queued for the workers, as it was then.
struct Queued {
  Order order;
  Node* node;
  uint32_t word;
};

// Below a directory whose path is longer than this, nothing is read ahead:
// each node keeps its whole path, and on a chain of directories thousands
// deep the nodes of the walk's path would cost the depth times the path.
// The walk reads such deep directories itself, as it does without the
// read-ahead. A recycled node keeps the storage of a path up to this size.
constexpr size_t kLongestPathReadBelow = 1024;
// A recycled node keeps the storage of a listing up to this size.
constexpr size_t kKeptListingBytes = 64 << 10;

}  // namespace nameseek::read_ahead
