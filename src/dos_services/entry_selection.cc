#include "dos_services/entry_selection.h"

#include <algorithm>
#include <cstddef>

#include "dos_services/find_pattern.h"
#include "machine/dta.h"

namespace nameseek {
namespace {

bool Selectable(CachedDirectory& dir, uint32_t pos, uint8_t mask) {
  return PassesMask(dir.AttributeAt(pos), mask) && dir.Returnable(pos);
}

// The synthesised entries that come first in every directory but the root.
void AddDots(CachedDirectory& dir, uint8_t mask, bool (*wanted)(std::string_view, std::string_view),
             std::string_view final_upper, ScanPositions& out) {
  if (dir.is_root()) return;
  for (uint32_t pos : {kDotEntry, kDotDotEntry}) {
    if (wanted(final_upper, dir.NameAt(pos)) && Selectable(dir, pos, mask)) out.push_back(pos);
  }
}

bool SameName(std::string_view a, std::string_view b) { return a == b; }

// Drops the positions from `from` on that a find with `mask` may not return.
void KeepSelectable(CachedDirectory& dir, uint8_t mask, size_t from, ScanPositions& out) {
  size_t kept = from;
  for (size_t i = from; i < out.size(); ++i) {
    if (Selectable(dir, out[i], mask)) out[kept++] = out[i];
  }
  out.resize(kept);
}

void ExactlyNamed(CachedDirectory& dir, std::string_view final_upper, uint8_t mask,
                  ScanPositions& out) {
  AddDots(dir, mask, SameName, final_upper, out);
  const size_t named = out.size();
  dir.AppendEntriesNamed(final_upper, out);
  KeepSelectable(dir, mask, named, out);
}

void WildcardNamed(CachedDirectory& dir, std::string_view final_upper, uint8_t mask,
                   ScanPositions& out) {
  AddDots(dir, mask, WildcardMatch, final_upper, out);
  for (uint32_t i = 0; i < dir.listing().size(); ++i) {
    if (Selectable(dir, i, mask) && WildcardMatch(final_upper, dir.UpperName(i))) out.push_back(i);
  }
}

// What a scan of every name returns.
EntrySelection AllOf(CachedDirectory& dir, uint8_t mask) {
  if (dir.EveryEntryMatches(mask)) return {nullptr, false, true};
  return {dir.AllMatching(mask), false};
}

}  // namespace

EntrySelection SelectEntries(CachedDirectory& dir, std::string_view final_upper, uint8_t mask,
                             ScanPositions& picked) {
  picked.clear();
  // "*.*" is what every listing asks for: an entry of that very name does
  // not take its place, or the directory would list as that one entry; it
  // is listed where it lies, and its own path finds it there (a find of
  // one entry goes on to the entry of its own name).
  if (final_upper == "*.*") return AllOf(dir, mask);
  ExactlyNamed(dir, final_upper, mask, picked);
  if (!picked.empty() || !HasWildcards(final_upper)) return {nullptr, true};
  if (final_upper == "*") return AllOf(dir, mask);
  WildcardNamed(dir, final_upper, mask, picked);
  return {nullptr, false};
}

}  // namespace nameseek
