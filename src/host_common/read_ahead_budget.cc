/*
 * Keeps the read-ahead's limits in atomic counters, without a lock: a claim is counted before its
 * directory is read, and uncounted once its listing is taken or dropped.
 */
#include "host_common/read_ahead_budget.h"

#include <algorithm>
#include <cstdint>

namespace nameseek::read_ahead {

Budget::Budget(size_t listings, size_t bytes, size_t nodes, size_t descriptors)
    : listings_(listings), bytes_limit_(bytes), nodes_(nodes), descriptor_limit_(descriptors) {}

bool Budget::HasRoom() const {
  return !full_ && in_hand_ < listings_ && bytes_ < bytes_limit_ &&
         DescriptorsOpen() + 2 <= descriptor_limit_;
}

size_t Budget::ClaimsAllowed(size_t wanted) const {
  // The inner min keeps the unsigned subtraction from wrapping if in_hand_ exceeds the limit.
  size_t n = std::min(wanted, listings_ - std::min(listings_, in_hand_.load()));
  // One descriptor each, and one left for the walk's next directory.
  const size_t open = DescriptorsOpen();
  const size_t limit = descriptor_limit_;
  // With a limit of 10 and 6 open, at most 3; with 9 open, 0, which max raises to 1.
  return std::max<size_t>(1, std::min(n, open + 1 < limit ? limit - open - 1 : 0));
}

void Budget::Claimed() {
  ++in_hand_;
  ++node_fds_;  // the one it will open
}

void Budget::PauseIfFull() {
  if (in_hand_ >= listings_) full_ = true;
}

void Budget::LeftTheHand(size_t bytes) {
  --in_hand_;
  bytes_ -= bytes;
}

size_t Budget::RoomAfterTaking() {
  // The bytes must be down to half as well, or the pause goes on.
  if (full_ && in_hand_ <= listings_ / 2 && bytes_ <= bytes_limit_ / 2) {
    full_ = false;
    return SIZE_MAX;  // room for a burst
  }
  return 1;
}

bool Budget::ReserveNodes(size_t n) {
  // Adds before checking, so a refused request counts briefly and can make a concurrent one fail.
  if (live_nodes_.fetch_add(n) + n <= nodes_) return true;
  live_nodes_ -= n;
  return false;
}

}  // namespace nameseek::read_ahead
