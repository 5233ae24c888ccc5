// The pieces of a find: a pattern taken apart into its drive and its
// upper-cased components, the wildcard rule for the final name, and the
// attribute mask rule that decides which entries a find may return.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nameseek {

// A pattern "[X:][\]comp\comp\...\name" taken apart.
struct FindPattern {
  int drive = 0;  // 1 = A:
  // The components, upper-cased, the final name last; never empty (a
  // pattern that ends in "\" has an empty final name).
  std::vector<std::string> components;
};

// Takes `pattern` apart; a pattern without a drive is on `current_drive`.
// Nothing when the drive part is not a letter.
std::optional<FindPattern> ParseFindPattern(std::string_view pattern, int current_drive);

// True when `name` holds "*" or "?".
bool HasWildcards(std::string_view name);

// The wildcard rule over the whole name: "*" stands for any run of
// characters (dots included), "?" for exactly one character, and a closing
// ".*" also for a name without a dot ("*.*" matches every name); every
// other byte stands for itself. Both texts are compared as given.
bool WildcardMatch(std::string_view pattern, std::string_view name);

// True when an entry with attribute byte `attribute` may be returned by a
// find with the (already reduced) mask `mask`: mask 08h alone finds volume
// labels only; any other mask never finds a volume label, and finds an
// entry only when each of its hidden, system and directory bits is in the
// mask. Read-only and archive never exclude an entry.
bool PassesMask(uint8_t attribute, uint8_t mask);

}  // namespace nameseek
