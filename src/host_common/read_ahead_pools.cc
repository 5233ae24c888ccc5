#include "host_common/read_ahead_pools.h"

#include <utility>

#include "host_common/read_ahead_budget.h"
#include "host_common/read_ahead_queue.h"

namespace nameseek::read_ahead {
namespace {

// How many spare nodes the walk keeps of those it passed before it gives
// some back.
constexpr size_t kMostWalkSpares = 4 * kSparesAtOnce;
// Listings' storage the walk gives back at once.
constexpr size_t kMostWalkListings = 32;

}  // namespace

Pools::Pools(Budget& budget, BriefLock& lock, size_t most_listings)
    : budget_(budget), lock_(lock), most_listings_(most_listings), to_fill_(&handoff_) {}

void Pools::TakeSpares(const SharedLock&, size_t n, std::vector<Node*>& spares) {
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

void Pools::EnsureSpares(size_t n, std::vector<Node*>& spares) {
  if (spares.size() >= n) return;
  const SharedLock lock(lock_);
  TakeSpares(lock, n - spares.size(), spares);
}

void Pools::Share(const SharedLock& lock, std::vector<Node*>& spares,
                  std::vector<DirectoryListing>& listings) {
  if (Handoff* handoff = filled_.exchange(nullptr)) {
    spares_.insert(spares_.end(), handoff->nodes.begin(), handoff->nodes.end());
    handoff->nodes.clear();
    for (DirectoryListing& listing : handoff->listings) {
      if (listings_.size() < most_listings_) listings_.push_back(std::move(listing));
    }
    handoff->listings.clear();
    to_fill_.store(handoff);
  }
  while (spares.size() > 2 * kSparesAtOnce) {
    spares_.push_back(spares.back());
    spares.pop_back();
  }
  if (spares.size() < kSparesAtOnce / 2) TakeSpares(lock, kSparesAtOnce - spares.size(), spares);
  while (listings.size() < kMostClaimed && !listings_.empty()) {
    listings.push_back(std::move(listings_.back()));
    listings_.pop_back();
  }
}

void Pools::Recycle(Node* node, std::vector<Node*>& spares) {
  node->Clean();
  budget_.GiveBackNodes(1);
  spares.push_back(node);
}

void Pools::FlushPassed(bool wait_for_lock) {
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
    const SharedLock lock(lock_);
    spares_.insert(spares_.end(), walk_spares_.begin(), walk_spares_.end());
    walk_spares_.clear();
    walk_listings_.clear();
    return;
  }
  HandOver();
}

void Pools::HandOver() {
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

}  // namespace nameseek::read_ahead
