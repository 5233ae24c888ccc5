// Which entries of one directory a find returns for its final name.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "dos_services/directory_cache.h"

namespace nameseek {

struct EntrySelection {
  // The directory's own list of the positions the scan returns, in
  // directory order; null when they were put into the caller's list.
  std::shared_ptr<const ScanPositions> shared;
  // True when the entries were picked by their exact name: the find asks
  // for their details at once.
  bool by_exact_name = false;
  // True when the scan returns every position of the directory, in order
  // (CachedDirectory::EveryEntryMatches); neither list holds them then.
  bool every = false;
};

// The entries of `dir` that a find for final name `final_upper`
// (upper-cased) with the reduced mask `mask` returns:
// - "*.*" returns every entry that passes the mask, in directory order (one
//   literally named "*.*" among them);
// - a name without "*" or "?" returns the entries of exactly that name;
// - any other name returns the entries of exactly that name when some pass
//   the mask (so a host name holding "*" or "?" is found by its own name),
//   else the entries that match it as a wildcard pattern.
// "." and ".." lead every directory but the root. The positions are every
// position of the directory, or the directory's shared list, or else are
// put into `picked` (emptied first).
EntrySelection SelectEntries(CachedDirectory& dir, std::string_view final_upper, uint8_t mask,
                             ScanPositions& picked);

}  // namespace nameseek
