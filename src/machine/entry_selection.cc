#include "machine/entry_selection.h"

#include "machine/dta.h"
#include "machine/find_pattern.h"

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

ScanPositions ExactlyNamed(CachedDirectory& dir, std::string_view final_upper, uint8_t mask) {
  ScanPositions out;
  AddDots(dir, mask, SameName, final_upper, out);
  for (uint32_t i : dir.EntriesNamed(final_upper)) {
    if (Selectable(dir, i, mask)) out.push_back(i);
  }
  return out;
}

ScanPositions WildcardNamed(CachedDirectory& dir, std::string_view final_upper, uint8_t mask) {
  ScanPositions out;
  AddDots(dir, mask, WildcardMatch, final_upper, out);
  for (uint32_t i = 0; i < dir.listing().size(); ++i) {
    if (Selectable(dir, i, mask) && WildcardMatch(final_upper, dir.UpperName(i))) out.push_back(i);
  }
  return out;
}

}  // namespace

EntrySelection SelectEntries(CachedDirectory& dir, std::string_view final_upper, uint8_t mask) {
  // "*.*" is what every listing asks for: an entry of that very name does
  // not take its place, or the directory would list as that one entry.
  if (final_upper == "*.*") return {dir.AllMatching(mask), false};
  ScanPositions exact = ExactlyNamed(dir, final_upper, mask);
  if (!exact.empty() || !HasWildcards(final_upper)) {
    return {std::make_shared<const ScanPositions>(std::move(exact)), true};
  }
  if (final_upper == "*") return {dir.AllMatching(mask), false};
  return {std::make_shared<const ScanPositions>(WildcardNamed(dir, final_upper, mask)), false};
}

}  // namespace nameseek
