// The walk's side of the read-ahead: the tree of nodes in the walk's
// order, the walk's place in it, and the hand-over of each listing as the
// walk comes to its directory (the protocol: read_ahead_node.h).
#include "host_common/read_ahead.h"

#include <algorithm>
#include <utility>

#include "host_common/details_the_walk_asks.h"
#include "host_common/word_wait.h"
#include "machine/dos_interface.h"

namespace nameseek {
namespace {

// How many nodes the walk skips at most in search of the directory it
// asks for (directories it does not enter, such as those whose DOS path is
// too long); further on, the read-ahead starts again where the walk is.
constexpr size_t kMostSkips = 64;

}  // namespace

bool WalkEnters(uint8_t attribute) {
  return (attribute & (kAttrDirectory | kAttrHidden | kAttrSystem)) == kAttrDirectory;
}

ReadAhead::ReadAhead(const Limits& limits, const StartThread& start)
    : limits_(limits),
      budget_(limits.listings, limits.bytes, limits.nodes, limits.descriptors),
      pools_(budget_, mutex_, limits.listings),
      slow_disk_(limits.slow_read_nanos),
      threads_(limits.workers, limits.workers_for_slow_disks, start,
               [this](bool for_slow_disks) { Work(for_slow_disks); }) {}

ReadAhead::~ReadAhead() {
  queue_.Stop();
  slow_disk_.WakeAll();
  threads_.JoinAll();
  for (const std::unique_ptr<Node>& node : pools_.AllNodes()) {
    node->CloseHandle();
    node->opened_from.reset();
  }
}

void ReadAhead::ReadDetailsOfPathsHolding(std::string text) { search_text_ = std::move(text); }

size_t ReadAhead::DescriptorsOpen() const { return budget_.DescriptorsOpen(); }

std::optional<ReadAhead::Taken> ReadAhead::Take(int drive, std::string_view dir,
                                                DirectoryListing& out) {
  if (!threads_.ReadsAhead()) return std::nullopt;
  threads_.StartSlowDiskWorkersOnceSlow(slow_disk_);
  Node* node = drive == drive_ && root_ != nullptr ? Expect(dir) : nullptr;
  if (node == nullptr) {
    // Not where the read-ahead expected the walk: it starts again there.
    // Below a path too long to read ahead under, it waits to start again
    // at every directory, with nothing to drop.
    if (!(start_pending_ && root_ == nullptr && drive == drive_)) DropAll();
    drive_ = drive;
    start_pending_ = true;
    return std::nullopt;
  }
  current_ = node;
  last_dir_.assign(dir);
  std::optional<Taken> taken = TakeFrom(*node, out);
  TakeLastParentsPlace(*node);
  return taken;
}

void ReadAhead::TakeLastParentsPlace(Node& node) {
  Node* parent = node.parent;
  if (parent == nullptr || node.index + 1 != parent->children.size() ||
      (parent->parent == nullptr && parent != root_) ||
      Node::StateOf(node.word.load(std::memory_order_relaxed)) != Node::kWalk ||
      Node::StateOf(parent->word.load(std::memory_order_relaxed)) != Node::kWalk) {
    return;
  }
  // Nothing else looks at the parent: the walk has passed its other
  // subdirectories (each nullptr in `children`; a worker that still holds
  // one abandoned looks only at that one) and enters no other.
  node.parent = parent->parent;
  node.index = parent->index;
  if (node.parent != nullptr) {
    node.parent->children[node.index] = &node;
  } else {
    root_ = &node;
  }
  parent->parent = nullptr;
  parent->children.clear();
  pools_.Pass(parent);
}

std::optional<ReadAhead::Taken> ReadAhead::TakeFrom(Node& node, DirectoryListing& out) {
  for (;;) {
    uint32_t word = node.word.load(std::memory_order_acquire);
    switch (Node::StateOf(word)) {
      case Node::kQueued:
      case Node::kClaimed:
        // No worker has begun it: the walk reads it itself.
        if (!node.word.compare_exchange_strong(word, node.WordFor(Node::kWalk))) continue;
        node.opened_from.reset();
        if (Node::StateOf(word) == Node::kClaimed) {
          budget_.NodeHandleClosed();
          TookListing(0);
        }
        return std::nullopt;
      case Node::kReading:
        walk_waits_for_ = &node;
        if (node.word.load() == word) WaitWhileEquals(node.word, word);
        walk_waits_for_ = nullptr;
        continue;
      case Node::kRead: {
        Taken taken{std::exchange(node.handle, -1)};
        if (taken.handle >= 0) budget_.NodeHandleClosed();
        // The walk's empty listing keeps its storage for a worker's next.
        std::swap(out, node.listing);
        node.word.store(node.WordFor(Node::kWalk), std::memory_order_relaxed);
        TookListing(node.bytes);
        PrefetchNext(node);
        return taken;
      }
      case Node::kUnread:
        node.word.store(node.WordFor(Node::kWalk), std::memory_order_relaxed);
        TookListing(0);
        return std::nullopt;
      case Node::kWalk:
        // The walk's own, or asked for again: it reads it itself.
        return std::nullopt;
      case Node::kSpare:
      case Node::kDropped:
      case Node::kAbandoned:
        // Never in the tree the walk goes through.
        return std::nullopt;
    }
  }
}

void ReadAhead::PrefetchNext(const Node& node) const {
  // The listing was read on another core: what the walk reads of the next
  // one comes to its cache while it works on this one.
  const Node* next = node.expanded && !node.children.empty() ? node.children.front() : nullptr;
  if (next == nullptr && node.parent != nullptr && node.index + 1 < node.parent->children.size()) {
    next = node.parent->children[node.index + 1];
  }
  if (next == nullptr || Node::StateOf(next->word.load(std::memory_order_acquire)) != Node::kRead) {
    return;
  }
  constexpr size_t kLine = 64;
  constexpr size_t kMostBytes = 16 * 1024;
  // The node itself, which the walk looks at first when it comes there.
  for (size_t at = 0; at < sizeof(Node); at += kLine) {
    __builtin_prefetch(reinterpret_cast<const char*>(next) + at);
  }
  const auto* entries = static_cast<const char*>(next->listing.EntryBytes());
  for (size_t at = 0; at < std::min(next->listing.EntryByteCount(), kMostBytes); at += kLine) {
    __builtin_prefetch(entries + at);
  }
  const std::string_view names = next->listing.AllNames();
  for (size_t at = 0; at < std::min(names.size(), kMostBytes); at += kLine) {
    __builtin_prefetch(names.data() + at);
  }
}

void ReadAhead::TookListing(size_t bytes) {
  budget_.LeftTheHand(bytes);
  const size_t room = budget_.RoomAfterTaking();
  if (queue_.WaitsForRoom() && budget_.HasRoom()) queue_.WakeForRoom(room);
}

ReadAhead::Node* ReadAhead::After(Node* node, bool skip_subtree) {
  if (!skip_subtree && node->expanded && !node->children.empty()) return node->children.front();
  Node* at = node;
  for (bool drop = skip_subtree;; drop = false) {
    Node* parent = at->parent;
    const size_t next = at->index + 1;
    if (parent != nullptr) parent->children[at->index] = nullptr;
    if (at == root_) root_ = nullptr;
    if (drop) {
      DropSubtree(at);
    } else {
      pools_.Pass(at);
    }
    if (parent == nullptr) return nullptr;
    if (next < parent->children.size()) return parent->children[next];
    at = parent;
  }
}

bool ReadAhead::IsFor(const Node& node, std::string_view dir) const {
  if (dir.size() != node.path_size) return false;
  if (current_ == nullptr) return dir == node.path;
  // The node lies below the walk's last directory or one above it: its
  // parent's path begins the last directory's, and only its own name is
  // left to compare, mostly from the node's first cache line.
  const size_t name_at = node.path_size - node.name_size;
  const size_t parent_size = name_at == 0 ? 0 : name_at - 1;
  if (parent_size > last_dir_.size() || (parent_size > 0 && dir[parent_size] != '/') ||
      dir.compare(0, parent_size, last_dir_, 0, parent_size) != 0) {
    return false;
  }
  const size_t head = std::min<size_t>(node.name_size, Node::kNameHead);
  if (dir.compare(name_at, head, node.name_head, head) != 0) return false;
  return head == node.name_size ||
         dir.substr(name_at + head) == std::string_view(node.path).substr(name_at + head);
}

ReadAhead::Node* ReadAhead::Expect(std::string_view dir) {
  Node* next = current_ != nullptr ? After(current_, false) : root_;
  // From here on `current_` stands only for last_dir_'s having been its
  // path (IsFor), the node itself may be passed.
  for (size_t skips = 0; next != nullptr && skips <= kMostSkips; ++skips) {
    if (IsFor(*next, dir)) break;
    next = After(next, true);
  }
  Node* found = next != nullptr && IsFor(*next, dir) ? next : nullptr;
  current_ = nullptr;
  if (pools_.ManyPassed()) pools_.FlushPassed(false);
  return found;
}

void ReadAhead::DropSubtree(Node* top) {
  std::vector<Node*> stack{top};
  while (!stack.empty()) {
    Node* node = stack.back();
    stack.pop_back();
    for (;;) {
      uint32_t word = node->word.load();
      const Node::State state = Node::StateOf(word);
      if (state == Node::kClaimed || state == Node::kReading) {
        // Its worker recycles it.
        if (!node->word.compare_exchange_strong(word, node->WordFor(Node::kAbandoned))) continue;
        budget_.LeftTheHand(0);
        break;
      }
      if (state == Node::kQueued) {
        // Its entry in the heap matches no more.
        if (!node->word.compare_exchange_strong(word, node->WordFor(Node::kDropped))) continue;
      } else if (state == Node::kRead || state == Node::kUnread) {
        if (node->handle >= 0) budget_.NodeHandleClosed();
        node->CloseHandle();
        budget_.LeftTheHand(node->bytes);
      }
      for (Node* child : node->children) {
        if (child != nullptr) stack.push_back(child);
      }
      pools_.Pass(node);
      break;
    }
  }
}

void ReadAhead::DropAll() {
  current_ = nullptr;
  start_pending_ = false;
  if (root_ != nullptr) DropSubtree(root_);
  root_ = nullptr;
  budget_.EndPause();
  pools_.FlushPassed(true);
  queue_.WakeForRoom(SIZE_MAX);
}

void ReadAhead::Follow(int drive, const std::shared_ptr<const ReadAheadDrive>& reads,
                       std::string_view dir, int handle, const DirectoryListing& listing) {
  if (!threads_.ReadsAhead() || drive != drive_) return;
  Node* node = nullptr;
  if (current_ != nullptr && !current_->expanded && current_->path == dir) {
    node = current_;
  } else if (start_pending_ && root_ == nullptr) {
    // Nothing would be read below it: no node is made, which would cost
    // the path's length again at every level of a deep chain.
    if (dir.size() > read_ahead::kLongestPathReadBelow) return;
    // Nor where the walk reads the one subdirectory itself: a chain of
    // directories, one below the other, costs what the walk's thread alone
    // costs, and the read-ahead starts where the tree widens.
    if (SubdirectoryCount(listing) < 2) return;
    node = StartAt(drive, reads, dir);
    if (node == nullptr) return;
  } else {
    return;
  }
  if (!ReadsAheadBelow(node->path)) return;
  const size_t subdirectories = SubdirectoryCount(listing);
  if (subdirectories < 2 && node == root_) {
    // The tree is the walk's directory alone, and the walk reads what is
    // below it itself: the read-ahead starts again where the tree widens.
    DropAll();
    start_pending_ = true;
    return;
  }
  node->expanded = subdirectories == 0;
  if (node->expanded || !budget_.ReserveNodes(subdirectories)) return;
  // The walk enters the first subdirectory as soon as it is done with this
  // directory, sooner than a worker would have read it: it reads that one
  // itself, and the workers read the others. So the walk never waits for a
  // directory it could have read in less time (on a chain of directories,
  // one below the other, it reads every one).
  std::shared_ptr<Held> held;
  if (subdirectories > 1) {
    held = Hold(*node->reads, handle);
    if (held == nullptr) {
      budget_.GiveBackNodes(subdirectories);
      return;
    }
  }
  std::vector<Node*> children;
  std::vector<Queued> queued;
  MakeChildren(*node, listing, held, pools_.WalkSpares(), children, queued);
  held.reset();
  node->children = std::move(children);
  // The first is the walk's, in no worker's heap.
  Node* first = node->children.front();
  first->opened_from.reset();
  first->word.store(first->WordFor(Node::kWalk), std::memory_order_relaxed);
  queued.erase(queued.begin());
  if (queued.empty()) return;
  Enqueue(queued);
  // The first directories to read ahead: the workers are needed now (a
  // tree of one directory never has them).
  if (!threads_.Started()) {
    threads_.StartWorkers();
    if (!threads_.ReadsAhead()) {
      // No thread to be had: the walk reads on alone, and nothing is held
      // for it.
      DropAll();
      return;
    }
    queue_.WakeIdle(queued.size());
  }
}

std::shared_ptr<ReadAhead::Held> ReadAhead::Hold(const ReadAheadDrive& reads, int handle) {
  if (!budget_.RoomToHold()) return nullptr;
  const int own = reads.Hold(handle);
  if (own < 0) return nullptr;
  return std::make_shared<Held>(own, reads, budget_, queue_);
}

ReadAhead::Node* ReadAhead::StartAt(int drive, const std::shared_ptr<const ReadAheadDrive>& reads,
                                    std::string_view dir) {
  if (!budget_.ReserveNodes(1)) return nullptr;
  if (std::find(drives_.begin(), drives_.end(), reads) == drives_.end()) drives_.push_back(reads);
  std::vector<Node*>& spares = pools_.WalkSpares();
  if (spares.empty()) pools_.EnsureSpares(read_ahead::kSparesAtOnce, spares);
  Node* node = spares.back();
  spares.pop_back();
  const size_t slash = dir.rfind('/');
  node->SetPath(dir.substr(0, slash == std::string_view::npos ? 0 : slash),
                dir.substr(slash == std::string_view::npos ? 0 : slash + 1));
  node->dos_path = DosDirectoryPathOf(drive, dir);
  node->order = 0;
  node->span = ~read_ahead::Order{0};
  node->reads = reads.get();
  node->word.store(node->WordFor(Node::kWalk));
  root_ = current_ = node;
  last_dir_.assign(dir);
  start_pending_ = false;
  return node;
}

bool ReadAhead::GiveBackDescriptors() {
  const bool had = DescriptorsOpen() > 0;
  DropAll();
  budget_.HalveDescriptors();
  return had;
}

void ReadAhead::Clear() {
  DropAll();
  drive_ = 0;
}

}  // namespace nameseek
