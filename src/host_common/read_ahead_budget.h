// What the read-ahead holds, bounded whatever the tree: the listings
// claimed, being read or read and not yet the walk's, the memory of those
// read, the nodes known ahead, and its share of the process's descriptors.
//
// The counters are sequentially consistent: a worker that finds no room
// says so (Queue::WaitForRoom) before it looks again, and whoever makes
// room changes a counter before it looks whether a worker waits; in the
// one total order of these operations at least one of the two sees the
// other, so no worker sleeps while there is room. The nodes are reserved
// by a fetch_add, exact however many threads reserve at once. The
// descriptors' limit is only ever lowered, by the walk; a worker that
// claims by the old one a moment longer opens one or two handles more,
// which the host's shortage of descriptors is ready for.
#pragma once

#include <atomic>
#include <cstddef>

namespace nameseek::read_ahead {

class Budget {
 public:
  Budget(size_t listings, size_t bytes, size_t nodes, size_t descriptors);

  // --- Listings in hand
  // Room for a worker to claim another directory: the listings in hand and
  // their bytes below their limits (and not in a burst's pause), and a
  // descriptor for it with one left for the walk.
  bool HasRoom() const;
  // Of `wanted` directories, how many a worker may claim now: at least one.
  size_t ClaimsAllowed(size_t wanted) const;
  // A directory claimed: in hand, its descriptor counted.
  void Claimed();
  // After a worker's claims: at the listings' limit the workers pause until
  // the walk has taken half of them, and read on in a burst, rather than
  // each woken for every listing taken.
  void PauseIfFull();
  void EndPause() { full_ = false; }
  // A listing of `bytes` read and handed over, or (Unpublished) not.
  void Published(size_t bytes) { bytes_ += bytes; }
  void Unpublished(size_t bytes) { bytes_ -= bytes; }
  // The walk took a listing of `bytes` (0: none) or dropped one of `bytes`:
  // no longer in hand.
  void LeftTheHand(size_t bytes);
  // The walk took a listing: how many workers there is room for again,
  // 1, or every one at the end of a pause.
  size_t RoomAfterTaking();
  size_t ListingsInHand() const { return in_hand_.load(); }

  // --- Nodes
  // Room for `n` more nodes known ahead, taken; false when there is none.
  bool ReserveNodes(size_t n);
  void GiveBackNodes(size_t n) { live_nodes_ -= n; }
  size_t NodesKnown() const { return live_nodes_.load(); }

  // --- Descriptors
  size_t DescriptorsOpen() const { return node_fds_.load() + held_fds_.load(); }
  // Room for one more handle held for the opens below a directory.
  bool RoomToHold() const { return DescriptorsOpen() + 1 <= descriptor_limit_; }
  // A claimed directory's descriptor given back (or never opened).
  void NodeHandleClosed() { --node_fds_; }
  void HeldOpened() { ++held_fds_; }
  void HeldClosed() { --held_fds_; }
  // From now on half as many.
  void HalveDescriptors() { descriptor_limit_ = descriptor_limit_ / 2; }

 private:
  const size_t listings_;
  const size_t bytes_limit_;
  const size_t nodes_;
  // Listings claimed, being read or read, not yet the walk's, and the bytes
  // of those read.
  std::atomic<size_t> in_hand_{0};
  std::atomic<size_t> bytes_{0};
  // Set when the listings in hand reach their limit, cleared by the walk
  // once it has taken half of them.
  std::atomic<bool> full_{false};
  std::atomic<size_t> live_nodes_{0};  // not spare
  // The handles of listings read (not yet the walk's) and of the
  // directories held for their subdirectories' opens.
  std::atomic<size_t> node_fds_{0};
  std::atomic<size_t> held_fds_{0};
  std::atomic<size_t> descriptor_limit_;
};

}  // namespace nameseek::read_ahead
