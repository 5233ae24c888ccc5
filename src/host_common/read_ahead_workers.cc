// The read-ahead's workers: each claims the nearest directories queued,
// reads them through the host, makes the nodes of their subdirectories and
// hands the listings over to the walk (the protocol: read_ahead_node.h).
#include <algorithm>
#include <chrono>
#include <utility>

#include "host_common/details_the_walk_asks.h"
#include "host_common/read_ahead.h"
#include "host_common/word_wait.h"

namespace nameseek {
namespace {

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

}  // namespace

size_t ReadAhead::SubdirectoryCount(const DirectoryListing& listing) {
  size_t n = 0;
  for (size_t i = 0; i < listing.size(); ++i) n += WalkEnters(listing.Attribute(i)) ? 1u : 0u;
  return n;
}

bool ReadAhead::ReadsAheadBelow(std::string_view path) {
  return path.size() <= read_ahead::kLongestPathReadBelow;
}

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

void ReadAhead::Work(bool for_slow_disks) {
  Worker worker;
  for (;;) {
    if (for_slow_disks && !slow_disk_.WaitUntilSlow(queue_)) {
      if (queue_.Stopping()) return;
      continue;
    }
    const uint32_t seen = queue_.WakeSeen();
    if (queue_.Stopping()) return;
    if (!ClaimBatch(worker)) {
      queue_.Sleep(seen);
      continue;
    }
    for (const Worker::Claim& claim : worker.batch) {
      const uint32_t generation = Node::GenerationOf(claim.word);
      uint32_t word = claim.word;
      if (claim.node->word.compare_exchange_strong(word, Node::Word(generation, Node::kReading))) {
        ReadClaimed(*claim.node, worker);
      } else if (word == Node::Word(generation, Node::kAbandoned)) {
        budget_.NodeHandleClosed();
        pools_.Recycle(claim.node, worker.spares);
      }
      // Else the walk took it over.
    }
    worker.batch.clear();
  }
}

bool ReadAhead::ClaimBatch(Worker& worker) {
  const read_ahead::SharedLock lock(mutex_);
  pools_.Share(lock, worker.spares, worker.listings);
  if (queue_.Stopping() || queue_.Empty(lock)) {
    queue_.Idle(lock);
    return false;
  }
  if (!budget_.HasRoom()) {
    // Said before the last look, so that the walk, making room, either
    // sees it or made the room before that look.
    queue_.WaitForRoom();
    if (!budget_.HasRoom()) {
      queue_.Idle(lock);
      return false;
    }
  }
  // Nearest first; a few at once where there is much to read.
  const size_t n = budget_.ClaimsAllowed(
      std::min(read_ahead::kMostClaimed, 1 + queue_.Size(lock) / (2 * limits_.workers)));
  while (worker.batch.size() < n && !queue_.Empty(lock)) {
    const Queued entry = queue_.Pop(lock);
    uint32_t word = entry.word;
    const uint32_t claimed = Node::Word(Node::GenerationOf(word), Node::kClaimed);
    if (!entry.node->word.compare_exchange_strong(word, claimed)) continue;  // moved on
    budget_.Claimed();
    worker.batch.push_back({entry.node, claimed});
  }
  budget_.PauseIfFull();
  if (worker.batch.empty()) {
    queue_.Idle(lock);
    return false;
  }
  return true;
}

void ReadAhead::ReadClaimed(Node& node, Worker& worker) {
  // The node's descriptor was counted when it was claimed; it is counted
  // on only while the node keeps it open.
  bool counted = true;
  const auto uncount = [&] {
    if (counted) budget_.NodeHandleClosed();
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
  if (limits_.workers_for_slow_disks > 0) {
    slow_disk_.NoteReadTime(NanosNow() - began, node.listing.size());
  }
  if (listed) {
    ReadDetailsAhead(node, node.handle, node.listing, worker);
    const size_t subdirectories = ReadsAheadBelow(node.path) ? SubdirectoryCount(node.listing) : 0;
    node.expanded = subdirectories == 0 || budget_.ReserveNodes(subdirectories);
    if (subdirectories > 0 && node.expanded) {
      // The directory's own handle is held for its subdirectories' opens;
      // the walk opens what else it needs from its own.
      auto held =
          std::make_shared<Held>(std::exchange(node.handle, -1), *node.reads, budget_, queue_);
      uncount();
      MakeChildren(node, node.listing, held, worker.spares, worker.children, worker.queued);
    }
  }
  // Kept only for the walk to follow what the read-ahead had no room for.
  if (!listed || node.expanded) {
    node.CloseHandle();
    uncount();
  }
  if (Publish(node, readable, worker.children, worker.queued)) return;
  // The walk passed it meanwhile.
  node.CloseHandle();
  uncount();
  for (Node* child : worker.children) pools_.Recycle(child, worker.spares);
  pools_.Recycle(&node, worker.spares);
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
  budget_.Published(node.bytes);
  uint32_t word = node.WordFor(Node::kReading);
  if (!node.word.compare_exchange_strong(word,
                                         node.WordFor(readable ? Node::kRead : Node::kUnread))) {
    budget_.Unpublished(node.bytes);
    node.children.swap(children);
    return false;
  }
  // From here on the node is the walk's to take; the entries were made
  // before, so that one of a child the walk has moved on matches no more.
  if (walk_waits_for_.load() == &node) WakeEveryWaiter(node.word);
  Enqueue(queued);
  return true;
}

void ReadAhead::Enqueue(const std::vector<Queued>& entries) {
  if (entries.empty()) return;
  {
    const read_ahead::SharedLock lock(mutex_);
    for (const Queued& entry : entries) queue_.Push(lock, entry);
  }
  queue_.WakeIdle(entries.size());
}

// --- Both sides --------------------------------------------------------------

void ReadAhead::MakeChildren(Node& parent, const DirectoryListing& listing,
                             const std::shared_ptr<Held>& held, std::vector<Node*>& spares,
                             std::vector<Node*>& out, std::vector<Queued>& queued) {
  const size_t needed = SubdirectoryCount(listing);
  pools_.EnsureSpares(needed, spares);
  const read_ahead::Order each = parent.span > needed ? (parent.span - 1) / needed : 0;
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
    const uint32_t word = child->WordFor(Node::kQueued);
    child->word.store(word, std::memory_order_relaxed);
    out.push_back(child);
    queued.push_back({child->order, child, word});
  }
  parent.expanded = true;
}

}  // namespace nameseek
