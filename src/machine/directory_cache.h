// Directories as the find services keep them in memory: each listing read
// from its source once, with the indexes that make scans of it cheap, and
// the cache that holds the most recently read directory and its ancestors.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/directory_listing.h"

namespace nameseek {

// A position in a directory's scan order: an entry index of the listing, or
// one of the two entries that every directory but the root starts with.
inline constexpr uint32_t kDotEntry = 0xFFFFFFFE;
inline constexpr uint32_t kDotDotEntry = 0xFFFFFFFF;

// The positions a scan returns, in order.
using ScanPositions = std::vector<uint32_t>;

// The longest name a find can return (the DTA's name field less its NUL).
inline constexpr size_t kLongestFoundName = 255;

// One directory read from its source, with indexes built on first use.
class CachedDirectory {
 public:
  // Directory `host_path` of `drive`, `depth` levels below the root, as
  // `listing` holds it.
  CachedDirectory(int drive, std::string host_path, size_t depth, DirectoryListing listing);

  int drive() const { return drive_; }
  // The host path below the drive's root, names joined by "/".
  const std::string& host_path() const { return host_path_; }
  // 0 for the root.
  size_t depth() const { return depth_; }
  bool is_root() const { return depth_ == 0; }
  DirectoryListing& listing() { return listing_; }

  // The DOS name at scan position `pos` ("." and ".." for the two
  // synthesised entries) and its attribute byte.
  std::string_view NameAt(uint32_t pos) const;
  uint8_t AttributeAt(uint32_t pos) const;

  // The DOS name of entry i, upper-cased.
  std::string_view UpperName(uint32_t i);
  // The entries whose upper-cased DOS name is `upper`, in directory order.
  std::vector<uint32_t> EntriesNamed(std::string_view upper);
  // The first subdirectory whose upper-cased DOS name is `upper`.
  std::optional<uint32_t> FirstDirectoryNamed(std::string_view upper);
  // True when some DOS name holds a "\".
  bool HasNamesWithBackslash();

  // Every position a "*.*" scan with `mask` returns, in order. Shared, so a
  // scan holds it while the directory lists it for the next scan.
  std::shared_ptr<const ScanPositions> AllMatching(uint8_t mask);
  // True when a find may return entry position `pos` at all (its name fits
  // the DTA).
  bool Returnable(uint32_t pos) const;

  // Entry i's attribute changed: the lists of AllMatching are rebuilt.
  void SetAttribute(uint32_t i, uint8_t attribute);

 private:
  void BuildNameIndex();
  size_t SlotOf(std::string_view upper) const;

  int drive_;
  std::string host_path_;
  size_t depth_;
  DirectoryListing listing_;

  // Built together on first use: the upper-cased names in one buffer, an
  // open-addressing table of the first entry of each name (index + 1, 0 =
  // free), and a chain to the next entry of the same name.
  bool indexed_ = false;
  bool backslash_names_ = false;
  std::string upper_names_;
  std::vector<uint32_t> upper_offsets_;
  std::vector<uint32_t> slots_;
  std::vector<uint32_t> next_same_;

  std::array<std::shared_ptr<const ScanPositions>, 256> by_mask_;
};

// The directories on the current path: the most recently read directory
// and its ancestors, each read from the source once while it stays on the
// path. Directories off the path are dropped (a scan may still hold one).
class DirectoryCache {
 public:
  explicit DirectoryCache(DirectorySource& source) : source_(source) {}

  // The root directory of `drive`; nothing when it cannot be read.
  std::shared_ptr<CachedDirectory> Root(int drive);
  // The subdirectory that entry `entry` of `parent` names; nothing when it
  // cannot be read. `parent` comes from Root or Child.
  std::shared_ptr<CachedDirectory> Child(const std::shared_ptr<CachedDirectory>& parent,
                                         uint32_t entry);
  // The subdirectory named `upper` (upper-cased) of `dir` when it is on the
  // path, without reading anything; else nothing. A directory on the path
  // was reached as the first subdirectory of its name.
  std::shared_ptr<CachedDirectory> OnPath(const CachedDirectory& dir, std::string_view upper);
  // Remembers that the plain reading of directory path `prefix` (upper-cased
  // components joined by "\", `components` of them) on `drive` is `dir`.
  void RememberPrefix(int drive, std::string_view prefix, size_t components,
                      const std::shared_ptr<CachedDirectory>& dir);
  // The directory remembered for the longest prefix of `path` that was
  // remembered last, with its number of components, while that directory
  // is still on the path and `path` goes on below it ("\" follows the
  // prefix); else nothing.
  std::optional<std::pair<std::shared_ptr<CachedDirectory>, size_t>> Remembered(
      int drive, std::string_view path) const;
  // Forgets every directory (the disk changed under the cache).
  void Clear();

  DirectorySource& source() { return source_; }

 private:
  struct Level {
    std::shared_ptr<CachedDirectory> dir;
    uint32_t entry_in_parent;
  };

  bool IsOnPath(const CachedDirectory& dir) const;

  std::shared_ptr<CachedDirectory> Read(int drive, std::string host_path, size_t depth);

  struct Prefix {
    std::string path;
    size_t components = 0;
    std::weak_ptr<CachedDirectory> dir;
  };

  DirectorySource& source_;
  int drive_ = 0;
  std::vector<Level> path_;
  Prefix last_prefix_;
};

}  // namespace nameseek
