// The read-ahead's spare storage: every node it has made, the spare ones
// shared by the workers, and the storage of listings kept for the next
// reads; on the walk's side, the nodes it has passed and its own spares.
// Nodes are made as they are needed and kept until the read-ahead ends.
//
// The shared spares are guarded by the workers' lock (SharedLock). What
// the walk gives back reaches them without it, through one hand-off that
// goes back and forth: the walk takes it from `to_fill_`, fills it and
// stores it in `filled_`; a worker takes it from `filled_` under the lock,
// empties it and stores it back in `to_fill_`. Each exchange and store is
// sequentially consistent (at least acquire and release), so whoever
// takes the pointer sees what the other wrote into the hand-off.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

#include "dos_services/directory_listing.h"
#include "host_common/brief_lock.h"
#include "host_common/read_ahead_node.h"

namespace nameseek::read_ahead {

class Budget;

// Spare nodes a thread takes from the shared ones at once.
constexpr size_t kSparesAtOnce = 64;

class Pools {
 public:
  // With `budget` for the nodes known, `lock` the workers' lock, and at
  // most `most_listings` listings' storage kept.
  Pools(Budget& budget, BriefLock& lock, size_t most_listings);
  Pools(const Pools&) = delete;
  Pools& operator=(const Pools&) = delete;

  // Takes `n` spare nodes into `spares`, made when there are none.
  void TakeSpares(const SharedLock&, size_t n, std::vector<Node*>& spares);
  // Tops `spares` up to `n`, under the lock, when it has fewer.
  void EnsureSpares(size_t n, std::vector<Node*>& spares);
  // Evens out a worker's spare nodes and listings' storage with the shared
  // ones, taking in what the walk handed over.
  void Share(const SharedLock&, std::vector<Node*>& spares,
             std::vector<DirectoryListing>& listings);
  // Makes `node` a spare, in `spares`.
  void Recycle(Node* node, std::vector<Node*>& spares);

  // --- The walk's side
  std::vector<Node*>& WalkSpares() { return walk_spares_; }
  // `node` is passed: recycled at the next flush.
  void Pass(Node* node) { passed_.push_back(node); }
  bool ManyPassed() const { return passed_.size() >= kSparesAtOnce; }
  // Recycles the nodes the walk passed; gives the workers some of the
  // spares through the hand-off (or, with `wait_for_lock`, all of them
  // under their lock).
  void FlushPassed(bool wait_for_lock);

  // Every node made, for the read-ahead's end.
  const std::vector<std::unique_ptr<Node>>& AllNodes() const { return all_nodes_; }

 private:
  // Spare nodes and listings' storage on their way from the walk to the
  // workers.
  struct Handoff {
    std::vector<Node*> nodes;
    std::vector<DirectoryListing> listings;
  };
  // Gives the workers what the walk has too much of, when they have
  // emptied the hand-off.
  void HandOver();

  Budget& budget_;
  BriefLock& lock_;
  const size_t most_listings_;
  // With the lock.
  std::vector<std::unique_ptr<Node>> all_nodes_;
  std::vector<Node*> spares_;
  std::vector<DirectoryListing> listings_;
  // The one hand-off, either the walk's to fill or the workers' to empty.
  Handoff handoff_;
  std::atomic<Handoff*> to_fill_;
  std::atomic<Handoff*> filled_{nullptr};
  // The walk's own.
  std::vector<Node*> passed_;  // to be recycled
  std::vector<Node*> walk_spares_;
  std::vector<DirectoryListing> walk_listings_;
};

}  // namespace nameseek::read_ahead
