#include "host_common/read_ahead.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <mutex>
#include <utility>

#include "host_common/details_the_walk_asks.h"
#include "host_common/word_wait.h"
#include "machine/dos_interface.h"
#include "machine/drive_number.h"

namespace nameseek {
namespace {

// The most directories a worker claims at once.
constexpr size_t kMostClaimed = 2;
// How many nodes the walk skips at most in search of the directory it
// asks for (directories it does not enter, such as those whose DOS path is
// too long); further on, the read-ahead starts again where the walk is.
constexpr size_t kMostSkips = 64;
// Spare nodes a thread takes from the shared ones at once, and how many the
// walk keeps of those it passed before it gives some back.
constexpr size_t kSparesAtOnce = 64;
constexpr size_t kMostWalkSpares = 4 * kSparesAtOnce;
// Listings' storage the walk gives back at once.
constexpr size_t kMostWalkListings = 32;
// A recycled node keeps the storage of a listing up to this size.
constexpr size_t kKeptListingBytes = 64 << 10;
// Below a directory whose path is longer than this, nothing is read ahead:
// each node keeps its whole path, and on a chain of directories thousands
// deep the nodes of the walk's path would cost the depth times the path.
// The walk reads such deep directories itself, as it does without the
// read-ahead. A recycled node keeps the storage of a path up to this size.
constexpr size_t kLongestPathReadBelow = 1024;

// True when the subdirectories of `path` may be read ahead.
bool ReadsAheadBelow(const std::string& path) { return path.size() <= kLongestPathReadBelow; }

int64_t NanosNow() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The memory a listing takes, near enough for the budget.
size_t BytesOf(const DirectoryListing& listing) {
  // Beside what the listing holds, its node and the allocations' own costs.
  constexpr size_t kPerListing = 512;
  return kPerListing + listing.HeldBytes();
}

size_t SubdirectoryCount(const DirectoryListing& listing) {
  size_t n = 0;
  for (size_t i = 0; i < listing.size(); ++i) n += WalkEnters(listing.Attribute(i)) ? 1u : 0u;
  return n;
}

// The DOS path of directory `dir` (host names joined by "/") of `drive`,
// as the walk sees it: "C:" for the root, "C:\DIR\SUB" below it.
}  // namespace

bool WalkEnters(uint8_t attribute) {
  return (attribute & (kAttrDirectory | kAttrHidden | kAttrSystem)) == kAttrDirectory;
}

// A directory held open for the opens of its subdirectories; closed when
// the last of them has been opened or dropped.
struct ReadAhead::Held {
  Held(int held_handle, const ReadAheadDrive& drive_reads, ReadAhead& read_ahead)
      : handle(held_handle), reads(drive_reads), owner(read_ahead) {
    ++owner.held_fds_;
  }
  ~Held() {
    reads.Close(handle);
    --owner.held_fds_;
    if (owner.waiting_for_room_.exchange(false)) owner.Wake(1);
  }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;

  const int handle;
  // Kept alive by the read-ahead's list of drives.
  const ReadAheadDrive& reads;
  ReadAhead& owner;
};

// Aligned so that the first look at a node, its word and whether it is the
// directory the walk asks for, takes one cache line.
struct alignas(64) ReadAhead::Node {
  enum State : uint32_t {
    kQueued,   // in the heap, for a worker to claim
    kClaimed,  // in a worker's batch, not begun: the walk may take it over
    kReading,  // a worker reads it: the walk waits for it
    kRead,     // the listing is ready
    kUnread,   // it could not be read: the walk reads it itself
    kWalk,     // the walk's
    kDropped,  // passed by the walk while claimed or read: its worker recycles it
  };
  // The state in the low byte, above it the node's generation, raised each
  // time it is recycled: a worker's claim on an earlier use never matches.
  static uint32_t Word(uint32_t generation, State state) { return generation << 8 | state; }
  static State StateOf(uint32_t word) { return static_cast<State>(word & 0xFF); }
  static uint32_t GenerationOf(uint32_t word) { return word >> 8; }
  uint32_t WordFor(State state) const {
    return Word(GenerationOf(word.load(std::memory_order_relaxed)), state);
  }
  std::atomic<uint32_t> word{Word(0, kQueued)};
  // Of `path`: its size, its own name's size and the name's first bytes.
  static constexpr size_t kNameHead = 44;
  uint32_t path_size = 0;
  uint32_t name_size = 0;
  char name_head[kNameHead];

  // Sets `path` to `parent` and `name` joined.
  void SetPath(std::string_view parent_path, std::string_view name) {
    path.assign(parent_path);
    if (!path.empty()) path.push_back('/');
    name_at = path.size();
    path.append(name);
    path_size = static_cast<uint32_t>(path.size());
    name_size = static_cast<uint32_t>(name.size());
    name.copy(name_head, kNameHead);
  }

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

// Spare nodes and listings' storage on their way from the walk to the
// workers.
struct ReadAhead::Handoff {
  std::vector<Node*> nodes;
  std::vector<DirectoryListing> listings;
};

// The queued nodes, nearest to the walk first. An entry whose node has
// moved on since (taken over by the walk, dropped, recycled) no longer
// matches the node's word and is passed over when it comes up.
class ReadAhead::NodeHeap {
 public:
  bool empty() const { return entries_.empty(); }
  size_t size() const { return entries_.size(); }
  void Push(const Queued& entry) {
    entries_.push_back(entry);
    std::push_heap(entries_.begin(), entries_.end(), Later);
  }
  Queued Pop() {
    std::pop_heap(entries_.begin(), entries_.end(), Later);
    const Queued top = entries_.back();
    entries_.pop_back();
    return top;
  }

 private:
  static bool Later(const Queued& a, const Queued& b) { return a.order > b.order; }
  std::vector<Queued> entries_;
};

// What each worker keeps between directories.
struct ReadAhead::Worker {
  struct Claim {
    Node* node;
    uint32_t word;  // the node's word when claimed
  };
  std::vector<Claim> batch;
  std::vector<Node*> spares;
  std::vector<DirectoryListing> listings;  // storage to read into
  std::vector<Node*> children;
  std::vector<Queued> queued;
  // Scratch: which files of the listing being read the walk will ask about.
  DetailsTheWalkAsks asks;
};

ReadAhead::ReadAhead(const Limits& limits, const StartThread& start)
    : limits_(limits),
      heap_(std::make_unique<NodeHeap>()),
      handoff_(std::make_unique<Handoff>()),
      start_(start) {
  descriptor_limit_ = limits_.descriptors;
  to_fill_ = handoff_.get();
}

void ReadAhead::StartWorkers(bool for_slow_disks) {
  if (for_slow_disks) {
    slow_started_ = true;
  } else {
    started_ = true;
  }
  const size_t n = for_slow_disks ? limits_.workers_for_slow_disks
                                  : limits_.workers - limits_.workers_for_slow_disks;
  workers_.reserve(limits_.workers);
  for (size_t i = 0; i < n; ++i) {
    std::function<void()> body = [this, for_slow_disks] { Work(for_slow_disks); };
    try {
      workers_.push_back(start_ ? start_(std::move(body)) : std::thread(std::move(body)));
    } catch (const std::exception&) {
      // No more threads to be had: those started read ahead; with none,
      // the walk reads every directory itself.
      break;
    }
  }
}

void ReadAhead::StartSlowDiskWorkersOnceSlow() {
  if (started_ && !slow_started_ && limits_.workers_for_slow_disks > 0 && slow_reads_ > 0 &&
      !workers_.empty()) {
    StartWorkers(/*for_slow_disks=*/true);
  }
}

bool ReadAhead::ReadsAhead() const {
  return limits_.workers > 0 && !(started_ && workers_.empty());
}

ReadAhead::~ReadAhead() {
  stopping_ = true;
  Wake();
  slow_wake_.fetch_add(1);
  WakeEveryWaiter(slow_wake_);
  for (std::thread& worker : workers_) worker.join();
  for (const std::unique_ptr<Node>& node : all_nodes_) {
    CloseHandleOf(*node);
    node->opened_from.reset();
  }
}

void ReadAhead::ReadDetailsOfPathsHolding(std::string text) { search_text_ = std::move(text); }

size_t ReadAhead::DescriptorsOpen() const { return node_fds_.load() + held_fds_.load(); }

void ReadAhead::Wake(size_t n) {
  wake_.fetch_add(1);
  if (n >= idle_workers_) {
    WakeEveryWaiter(wake_);
    return;
  }
  // As many as there is work for: the others would only look and sleep.
  for (size_t i = 0; i < n; ++i) WakeOneWaiter(wake_);
}

// --- The workers -------------------------------------------------------------

void ReadAhead::Work(bool for_slow_disks) {
  Worker worker;
  for (;;) {
    if (for_slow_disks) {
      const uint32_t turned = slow_wake_.load();
      if (stopping_) return;
      if (slow_reads_ <= 0) {
        WaitWhileEquals(slow_wake_, turned);
        continue;
      }
    }
    const uint32_t seen = wake_.load();
    if (stopping_) return;
    if (!ClaimBatch(worker)) {
      WaitWhileEquals(wake_, seen);
      --idle_workers_;
      continue;
    }
    for (const Worker::Claim& claim : worker.batch) {
      const uint32_t generation = Node::GenerationOf(claim.word);
      uint32_t word = claim.word;
      if (claim.node->word.compare_exchange_strong(word, Node::Word(generation, Node::kReading))) {
        ReadClaimed(*claim.node, worker);
      } else if (word == Node::Word(generation, Node::kDropped)) {
        --node_fds_;
        Recycle(claim.node, worker.spares);
      }
      // Else the walk took it over.
    }
    worker.batch.clear();
  }
}

bool ReadAhead::HasRoom() const {
  return !full_ && in_hand_ < limits_.listings && bytes_ < limits_.bytes &&
         DescriptorsOpen() + 2 <= descriptor_limit_;
}

bool ReadAhead::ClaimBatch(Worker& worker) {
  std::lock_guard<BriefLock> lock(mutex_);
  ShareSpares(worker.spares, worker.listings);
  if (stopping_ || heap_->empty()) {
    ++idle_workers_;
    return false;
  }
  if (!HasRoom()) {
    // Said before the last look, so that the walk, making room, either
    // sees it or made the room before that look.
    waiting_for_room_ = true;
    if (!HasRoom()) {
      ++idle_workers_;
      return false;
    }
  }
  // Nearest first; a few at once where there is much to read.
  size_t n = std::min(kMostClaimed, 1 + heap_->size() / (2 * limits_.workers));
  n = std::min(n, limits_.listings - std::min(limits_.listings, in_hand_.load()));
  // One descriptor each, and one left for the walk's next directory.
  const size_t open = DescriptorsOpen();
  const size_t limit = descriptor_limit_;
  n = std::max<size_t>(1, std::min(n, open + 1 < limit ? limit - open - 1 : 0));
  while (worker.batch.size() < n && !heap_->empty()) {
    const Queued entry = heap_->Pop();
    uint32_t word = entry.word;
    const uint32_t claimed = Node::Word(Node::GenerationOf(word), Node::kClaimed);
    if (!entry.node->word.compare_exchange_strong(word, claimed)) continue;  // moved on
    ++in_hand_;
    ++node_fds_;  // the one it will open
    worker.batch.push_back({entry.node, claimed});
  }
  if (in_hand_ >= limits_.listings) full_ = true;
  if (worker.batch.empty()) {
    ++idle_workers_;
    return false;
  }
  return true;
}

void ReadAhead::ShareSpares(std::vector<Node*>& spares, std::vector<DirectoryListing>& listings) {
  if (Handoff* handoff = filled_.exchange(nullptr)) {
    spares_.insert(spares_.end(), handoff->nodes.begin(), handoff->nodes.end());
    handoff->nodes.clear();
    for (DirectoryListing& listing : handoff->listings) {
      if (listings_.size() < limits_.listings) listings_.push_back(std::move(listing));
    }
    handoff->listings.clear();
    to_fill_.store(handoff);
  }
  while (spares.size() > 2 * kSparesAtOnce) {
    spares_.push_back(spares.back());
    spares.pop_back();
  }
  if (spares.size() < kSparesAtOnce / 2) TakeSpares(kSparesAtOnce - spares.size(), spares);
  while (listings.size() < kMostClaimed && !listings_.empty()) {
    listings.push_back(std::move(listings_.back()));
    listings_.pop_back();
  }
}

void ReadAhead::ReadClaimed(Node& node, Worker& worker) {
  // The node's descriptor was counted when it was claimed; it is counted
  // on only while the node keeps it open.
  bool counted = true;
  const auto uncount = [&] {
    if (counted) --node_fds_;
    counted = false;
  };
  const int64_t began = NanosNow();
  worker.children.clear();
  worker.queued.clear();
  if (!worker.listings.empty()) {
    node.listing = std::move(worker.listings.back());
    worker.listings.pop_back();
    node.listing.Clear();
  }
  int opened = -1;
  const ReadAheadDrive::Outcome outcome = node.reads->ReadDirectory(
      node.opened_from->handle, node.path, node.name_at, node.listing, opened);
  node.opened_from.reset();  // gives the parent back after its last subdirectory
  const bool listed = outcome == ReadAheadDrive::Outcome::kListed;
  if (listed) node.handle = opened;
  // A mount point is read as empty: that file system is a drive of its
  // own, or none.
  const bool readable = outcome != ReadAheadDrive::Outcome::kUnreadable;
  node.expanded = !listed;
  if (limits_.workers_for_slow_disks > 0) NoteReadTime(NanosNow() - began, node.listing.size());
  if (listed) {
    ReadDetailsAhead(node, node.handle, node.listing, worker);
    const size_t subdirectories = ReadsAheadBelow(node.path) ? SubdirectoryCount(node.listing) : 0;
    node.expanded = subdirectories == 0 || ReserveNodes(subdirectories);
    if (subdirectories > 0 && node.expanded) {
      // The directory's own handle is held for its subdirectories' opens;
      // the walk opens what else it needs from its own.
      auto held = std::make_shared<Held>(std::exchange(node.handle, -1), *node.reads, *this);
      uncount();
      MakeChildren(node, node.listing, held, worker.spares, worker.children, worker.queued);
    }
  }
  // Kept only for the walk to follow what the read-ahead had no room for.
  if (!listed || node.expanded) {
    CloseHandleOf(node);
    uncount();
  }
  if (Publish(node, readable, worker.children, worker.queued)) return;
  // The walk passed it meanwhile.
  CloseHandleOf(node);
  uncount();
  for (Node* child : worker.children) Recycle(child, worker.spares);
  Recycle(&node, worker.spares);
}

void ReadAhead::NoteReadTime(int64_t nanos, size_t entries) {
  constexpr int64_t kSlowNanosPerEntry = 1000;
  constexpr int kMostSlowReads = 64;
  if (nanos > limits_.slow_read_nanos + kSlowNanosPerEntry * static_cast<int64_t>(entries)) {
    // A few fast reads among slow ones keep every worker reading.
    if (slow_reads_.fetch_add(4) <= 0) {
      slow_wake_.fetch_add(1);
      WakeEveryWaiter(slow_wake_);
    }
    if (slow_reads_ > kMostSlowReads) slow_reads_ = kMostSlowReads;
  } else if (slow_reads_ > 0) {
    --slow_reads_;
  }
}

void ReadAhead::ReadDetailsAhead(const Node& node, int handle, DirectoryListing& listing,
                                 Worker& worker) const {
  if (search_text_.empty()) return;
  worker.asks.ForDirectory(search_text_, node.dos_path);
  for (size_t i = 0; i < listing.size(); ++i) {
    if (listing.Details(i) || !worker.asks.AsksFor(listing.Attribute(i), listing.DosName(i))) {
      continue;
    }
    // What is no longer an ordinary file is left for the walk to look at.
    if (std::optional<EntryDetails> details =
            node.reads->ReadDetails(handle, listing.HostName(i))) {
      listing.SetDetails(i, *details);
    }
  }
}

bool ReadAhead::Publish(Node& node, bool readable, std::vector<Node*>& children,
                        const std::vector<Queued>& queued) {
  node.bytes = readable ? BytesOf(node.listing) : 0;
  node.children.swap(children);
  bytes_ += node.bytes;
  uint32_t word = node.WordFor(Node::kReading);
  if (!node.word.compare_exchange_strong(word,
                                         node.WordFor(readable ? Node::kRead : Node::kUnread))) {
    bytes_ -= node.bytes;
    node.children.swap(children);
    return false;
  }
  // From here on the node is the walk's to take; the entries were made
  // before, so that one of a child the walk has moved on matches no more.
  if (walk_waits_for_.load() == &node) WakeEveryWaiter(node.word);
  if (queued.empty()) return true;
  {
    std::lock_guard<BriefLock> lock(mutex_);
    for (const Queued& entry : queued) heap_->Push(entry);
  }
  if (idle_workers_ > 0) Wake(queued.size());
  return true;
}

// --- Nodes -------------------------------------------------------------------

std::shared_ptr<ReadAhead::Held> ReadAhead::Hold(const ReadAheadDrive& reads, int handle) {
  if (DescriptorsOpen() + 1 > descriptor_limit_) return nullptr;
  const int own = reads.Hold(handle);
  if (own < 0) return nullptr;
  return std::make_shared<Held>(own, reads, *this);
}

void ReadAhead::CloseHandleOf(Node& node) {
  if (node.handle >= 0) node.reads->Close(std::exchange(node.handle, -1));
}

void ReadAhead::TakeSpares(size_t n, std::vector<Node*>& spares) {
  for (size_t i = 0; i < n; ++i) {
    if (spares_.empty()) {
      all_nodes_.push_back(std::make_unique<Node>());
      spares.push_back(all_nodes_.back().get());
    } else {
      spares.push_back(spares_.back());
      spares_.pop_back();
    }
  }
}

bool ReadAhead::ReserveNodes(size_t n) {
  if (live_nodes_.fetch_add(n) + n <= limits_.nodes) return true;
  live_nodes_ -= n;
  return false;
}

void ReadAhead::MakeChildren(Node& parent, const DirectoryListing& listing,
                             const std::shared_ptr<Held>& held, std::vector<Node*>& spares,
                             std::vector<Node*>& out, std::vector<Queued>& queued) {
  const size_t needed = SubdirectoryCount(listing);
  if (spares.size() < needed) {
    std::lock_guard<BriefLock> lock(mutex_);
    TakeSpares(needed - spares.size(), spares);
  }
  const Order each = parent.span > needed ? (parent.span - 1) / needed : 0;
  for (size_t i = 0; i < listing.size(); ++i) {
    if (!WalkEnters(listing.Attribute(i))) continue;
    Node* child = spares.back();
    spares.pop_back();
    child->parent = &parent;
    child->index = static_cast<uint32_t>(out.size());
    child->order = parent.order + 1 + each * child->index;
    child->span = each;
    child->SetPath(parent.path, listing.HostName(i));
    child->dos_path = parent.dos_path;
    child->dos_path.push_back('\\');
    child->dos_path.append(listing.DosName(i));
    child->reads = parent.reads;
    child->opened_from = held;
    child->expanded = false;
    out.push_back(child);
    queued.push_back({child->order, child, child->word.load()});
  }
  parent.expanded = true;
}

void ReadAhead::Clean(Node* node) {
  node->children.clear();  // a node's descriptor is given back before it comes here
  node->opened_from.reset();
  CloseHandleOf(*node);
  if (node->listing.HeldBytes() > kKeptListingBytes) {
    node->listing = DirectoryListing();
  } else {
    node->listing.Clear();
  }
  node->bytes = 0;
  if (node->path.capacity() > kLongestPathReadBelow) std::string().swap(node->path);
  if (node->dos_path.capacity() > kLongestPathReadBelow) std::string().swap(node->dos_path);
  node->parent = nullptr;
  node->expanded = false;
  node->word.store(Node::Word(Node::GenerationOf(node->word.load()) + 1, Node::kQueued));
  --live_nodes_;
}

void ReadAhead::Recycle(Node* node, std::vector<Node*>& spares) {
  Clean(node);
  spares.push_back(node);
}

// --- The walk ----------------------------------------------------------------

std::optional<ReadAhead::Taken> ReadAhead::Take(int drive, std::string_view dir,
                                                DirectoryListing& out) {
  if (!ReadsAhead()) return std::nullopt;
  StartSlowDiskWorkersOnceSlow();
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
  for (;;) {
    uint32_t word = node->word.load(std::memory_order_acquire);
    switch (Node::StateOf(word)) {
      case Node::kQueued:
      case Node::kClaimed:
        // No worker has begun it: the walk reads it itself.
        if (!node->word.compare_exchange_strong(word, node->WordFor(Node::kWalk))) continue;
        node->opened_from.reset();
        if (Node::StateOf(word) == Node::kClaimed) {
          --node_fds_;
          TookListing(0);
        }
        return std::nullopt;
      case Node::kReading:
        walk_waits_for_ = node;
        if (node->word.load() == word) WaitWhileEquals(node->word, word);
        walk_waits_for_ = nullptr;
        continue;
      case Node::kRead: {
        Taken taken{std::exchange(node->handle, -1)};
        if (taken.handle >= 0) --node_fds_;
        // The walk's empty listing keeps its storage for a worker's next.
        std::swap(out, node->listing);
        node->word.store(node->WordFor(Node::kWalk), std::memory_order_relaxed);
        TookListing(node->bytes);
        PrefetchNext(*node);
        return taken;
      }
      case Node::kUnread:
        node->word.store(node->WordFor(Node::kWalk), std::memory_order_relaxed);
        TookListing(0);
        return std::nullopt;
      case Node::kWalk:
      case Node::kDropped:
        // The walk asks again for a directory it has: it reads it itself.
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
  const std::string_view names = next->listing.AllNames();
  for (size_t at = 0; at < std::min(names.size(), kMostBytes); at += kLine) {
    __builtin_prefetch(names.data() + at);
  }
}

void ReadAhead::TookListing(size_t bytes) {
  --in_hand_;
  bytes_ -= bytes;
  size_t room = 1;
  if (full_ && in_hand_ <= limits_.listings / 2 && bytes_ <= limits_.bytes / 2) {
    full_ = false;
    room = SIZE_MAX;  // room for a burst
  }
  if (waiting_for_room_ && HasRoom() && waiting_for_room_.exchange(false)) Wake(room);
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
      passed_.push_back(at);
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
  if (passed_.size() >= kSparesAtOnce) FlushPassed(false);
  return found;
}

void ReadAhead::FlushPassed(bool wait_for_lock) {
  // What the walk passed becomes its spares at once, and the storage of
  // its listings the workers'.
  for (Node* node : passed_) {
    if (walk_listings_.size() < kMostWalkListings &&
        node->listing.HeldBytes() <= kKeptListingBytes) {
      walk_listings_.push_back(std::move(node->listing));
      node->listing = DirectoryListing();
    }
    Recycle(node, walk_spares_);
  }
  passed_.clear();
  if (wait_for_lock) {
    std::lock_guard<BriefLock> lock(mutex_);
    spares_.insert(spares_.end(), walk_spares_.begin(), walk_spares_.end());
    walk_spares_.clear();
    walk_listings_.clear();
    return;
  }
  // What it has too much of goes to the workers without a lock, through
  // the hand-off when they have emptied it.
  if (walk_spares_.size() <= kMostWalkSpares && walk_listings_.size() < kMostWalkListings) return;
  Handoff* handoff = to_fill_.exchange(nullptr);
  if (handoff == nullptr) return;
  while (walk_spares_.size() > kMostWalkSpares / 2) {
    handoff->nodes.push_back(walk_spares_.back());
    walk_spares_.pop_back();
  }
  for (DirectoryListing& listing : walk_listings_) handoff->listings.push_back(std::move(listing));
  walk_listings_.clear();
  filled_.store(handoff);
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
        if (!node->word.compare_exchange_strong(word, node->WordFor(Node::kDropped))) continue;
        --in_hand_;
        break;
      }
      if (state == Node::kQueued) {
        // Its entry in the heap matches no more.
        if (!node->word.compare_exchange_strong(word, node->WordFor(Node::kWalk))) continue;
      } else if (state == Node::kRead || state == Node::kUnread) {
        if (node->handle >= 0) --node_fds_;
        CloseHandleOf(*node);
        bytes_ -= node->bytes;
        --in_hand_;
      }
      for (Node* child : node->children) {
        if (child != nullptr) stack.push_back(child);
      }
      passed_.push_back(node);
      break;
    }
  }
}

void ReadAhead::DropAll() {
  current_ = nullptr;
  start_pending_ = false;
  if (root_ != nullptr) DropSubtree(root_);
  root_ = nullptr;
  full_ = false;
  FlushPassed(true);
  if (waiting_for_room_.exchange(false)) Wake();
}

void ReadAhead::Follow(int drive, const std::shared_ptr<const ReadAheadDrive>& reads,
                       std::string_view dir, int handle, const DirectoryListing& listing) {
  if (!ReadsAhead() || drive != drive_) return;
  Node* node = nullptr;
  if (current_ != nullptr && !current_->expanded && current_->path == dir) {
    node = current_;
  } else if (start_pending_ && root_ == nullptr) {
    // Nothing would be read below it: no node is made, which would cost
    // the path's length again at every level of a deep chain.
    if (dir.size() > kLongestPathReadBelow) return;
    node = StartAt(drive, reads, dir);
    if (node == nullptr) return;
  } else {
    return;
  }
  if (!ReadsAheadBelow(node->path)) return;
  const size_t subdirectories = SubdirectoryCount(listing);
  node->expanded = subdirectories == 0;
  if (node->expanded || !ReserveNodes(subdirectories)) return;
  // The walk enters the first subdirectory as soon as it is done with this
  // directory, sooner than a worker would have read it: it reads that one
  // itself, and the workers read the others. So the walk never waits for a
  // directory it could have read in less time (on a chain of directories,
  // one below the other, it reads every one).
  std::shared_ptr<Held> held;
  if (subdirectories > 1) {
    held = Hold(*node->reads, handle);
    if (held == nullptr) {
      live_nodes_ -= subdirectories;
      return;
    }
  }
  node->expanded = true;
  std::vector<Node*> children;
  std::vector<Queued> queued;
  MakeChildren(*node, listing, held, walk_spares_, children, queued);
  held.reset();
  node->children = std::move(children);
  // The first stays queued, in no worker's heap, for the walk to take over.
  node->children.front()->opened_from.reset();
  queued.erase(queued.begin());
  if (queued.empty()) return;
  {
    std::lock_guard<BriefLock> lock(mutex_);
    for (const Queued& entry : queued) heap_->Push(entry);
  }
  // The first directories to read ahead: the workers are needed now (a
  // tree of one directory never has them).
  if (!started_) {
    StartWorkers(/*for_slow_disks=*/false);
    if (!ReadsAhead()) {
      // No thread to be had: the walk reads on alone, and nothing is held
      // for it.
      DropAll();
      return;
    }
  }
  if (idle_workers_ > 0) Wake(queued.size());
}

ReadAhead::Node* ReadAhead::StartAt(int drive, const std::shared_ptr<const ReadAheadDrive>& reads,
                                    std::string_view dir) {
  if (!ReserveNodes(1)) return nullptr;
  if (std::find(drives_.begin(), drives_.end(), reads) == drives_.end()) drives_.push_back(reads);
  if (walk_spares_.empty()) {
    std::lock_guard<BriefLock> lock(mutex_);
    TakeSpares(kSparesAtOnce, walk_spares_);
  }
  Node* node = walk_spares_.back();
  walk_spares_.pop_back();
  const size_t slash = dir.rfind('/');
  node->SetPath(dir.substr(0, slash == std::string_view::npos ? 0 : slash),
                dir.substr(slash == std::string_view::npos ? 0 : slash + 1));
  node->dos_path = DosDirectoryPathOf(drive, dir);
  node->order = 0;
  node->span = ~Order{0};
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
  descriptor_limit_ = descriptor_limit_ / 2;
  return had;
}

void ReadAhead::Clear() {
  DropAll();
  drive_ = 0;
}

}  // namespace nameseek
