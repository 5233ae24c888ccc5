// How many threads the read-ahead may start within a limit of the address
// space (ulimit -v): each thread reserves its stack and, in the C library,
// a heap of its own, and a run whose address space is used up cannot go
// on. Without a limit the count stays as asked.
#pragma once

#include <cstddef>
#include <optional>

#include "host_common/walk_threads.h"

namespace nameseek {

// Bytes of address space: the limit (none when unlimited), what the
// process holds now, and what each further thread reserves.
struct AddressSpace {
  std::optional<size_t> limit;
  size_t in_use = 0;
  size_t per_thread = 0;
};

// The process's own, now.
AddressSpace AddressSpaceNow();

// `wanted` cut to the threads that fit `space`, the room the walk itself
// needs to grow kept aside; the walk's thread is always one of them.
WalkThreads ThreadsWithin(const AddressSpace& space, WalkThreads wanted);

// What the walk's thread keeps aside for itself: its listings, the names
// of a big directory, the read-ahead's window.
inline constexpr size_t kAddressSpaceForTheWalk = size_t{64} << 20;

}  // namespace nameseek
