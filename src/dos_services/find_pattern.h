// The pieces of a find: a pattern taken apart into its drive and its
// upper-cased components, the wildcard rule for the final name, and the
// attribute mask rule that decides which entries a find may return.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/dta.h"

namespace nameseek {

// A pattern "[X:][\]comp\comp\...\name" taken apart.
class FindPattern {
 public:
  // The empty pattern of drive 0, to be filled by Parse.
  FindPattern() = default;
  // The path `path` after the drive part, on `drive`.
  FindPattern(int drive, std::string_view path);

  // Takes `pattern` apart in place of the pattern held, whose storage it
  // reuses; a pattern without a drive is on `current_drive`. False, and
  // nothing held, when the drive part is not a letter. Finds come in runs
  // on one directory: what the path shares with the path held is not
  // upper-cased or taken apart again.
  bool Parse(std::string_view pattern, int current_drive);

  int drive() const { return drive_; }  // 1 = A:
  // The components, upper-cased, the final name last; never none (a
  // pattern that ends in "\" has an empty final name).
  size_t size() const { return parts_.size(); }
  std::string_view component(size_t i) const {
    return std::string_view(upper_).substr(parts_[i].offset, parts_[i].length);
  }
  std::vector<std::string> components() const;
  // Changes whenever the path held changes (a parse of the same path
  // leaves it as it is), to a value no pattern had before.
  uint64_t version() const { return version_; }
  // The whole path after the drive, upper-cased.
  std::string_view path() const { return upper_; }

 private:
  struct Part {
    size_t offset;
    size_t length;
  };
  // Holds `path` on `drive`.
  void Assign(int drive, std::string_view path);

  int drive_ = 0;
  uint64_t version_ = 0;
  std::string upper_;
  std::vector<Part> parts_;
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
inline bool PassesMask(uint8_t attribute, uint8_t mask) {
  if (mask == kAttrVolume) return (attribute & kAttrVolume) != 0;
  if (attribute & kAttrVolume) return false;
  constexpr uint8_t kExcludingBits = kAttrHidden | kAttrSystem | kAttrDirectory;
  return (attribute & kExcludingBits & ~mask) == 0;
}

}  // namespace nameseek
