/*
 * Keeps the handles and storage of the read-ahead's directories: a node is given its path, holds a
 * handle, and is wiped for reuse under a new generation.
 */
#include "host_common/read_ahead_node.h"

#include <utility>

#include "host_common/read_ahead_budget.h"
#include "host_common/read_ahead_queue.h"

namespace nameseek::read_ahead {

Held::Held(int held_handle, const ReadAheadDrive& drive_reads, Budget& held_budget,
           Queue& held_queue)
    : handle(held_handle), reads(drive_reads), budget(held_budget), queue(held_queue) {
  budget.HeldOpened();
}

Held::~Held() {
  // Closed and uncounted before the wake-up, so a woken worker finds the room already made.
  reads.Close(handle);
  budget.HeldClosed();
  queue.WakeForRoom(1);
}

void Node::SetPath(std::string_view parent_path, std::string_view name) {
  path.assign(parent_path);
  // "d0" and "e1" give "d0/e1" with name_at 3; beneath the root no slash is added and name_at is
  // 0.
  if (!path.empty()) path.push_back('/');
  name_at = path.size();
  path.append(name);
  path_size = static_cast<uint32_t>(path.size());
  name_size = static_cast<uint32_t>(name.size());
  name.copy(name_head, kNameHead);
}

void Node::CloseHandle() {
  // Left at -1, so a second call closes nothing.
  if (handle >= 0) reads->Close(std::exchange(handle, -1));
}

void Node::Clean() {
  children.clear();  // a node's descriptor is given back before it comes here
  opened_from.reset();
  CloseHandle();
  if (listing.HeldBytes() > kKeptListingBytes) {
    listing = DirectoryListing();
  } else {
    listing.Clear();
  }
  bytes = 0;
  // Swapping with an empty string frees the storage, which clear() need not do.
  if (path.capacity() > kLongestPathReadBelow) std::string().swap(path);
  if (dos_path.capacity() > kLongestPathReadBelow) std::string().swap(dos_path);
  parent = nullptr;
  expanded = false;
  // An entry queued as 0x501 no longer matches 0x600.
  word.store(Word(GenerationOf(word.load()) + 1, kSpare));
}

}  // namespace nameseek::read_ahead
