// Directories as the find services keep them in memory: each listing read
// from its source once, with the indexes that make scans of it cheap, and
// the cache that holds the most recently read directory and its ancestors.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos_services/directory_listing.h"
#include "dos_services/find_pattern.h"
#include "machine/dta.h"

namespace nameseek {

class FindPattern;

// A position in a directory's scan order: an entry index of the listing, or
// one of the two entries that every directory but the root starts with.
inline constexpr uint32_t kDotEntry = 0xFFFFFFFE;
inline constexpr uint32_t kDotDotEntry = 0xFFFFFFFF;

// The positions a scan returns, in order.
using ScanPositions = std::vector<uint32_t>;

// The storage of lists of scan positions that no directory holds any
// more, for the next directories: a walk makes a few lists for every
// directory it enters. Holds a few small lists at most.
class ScanListPool {
 public:
  // An empty list, its storage reused when the pool has some.
  std::shared_ptr<ScanPositions> Take();
  // Keeps `list` for a later Take when nothing else holds it, it is small
  // and the pool is not full; else lets it go.
  void GiveBack(std::shared_ptr<ScanPositions> list);

 private:
  std::vector<std::shared_ptr<ScanPositions>> lists_;
};

// One directory read from its source, with indexes built on first use.
class CachedDirectory {
 public:
  // A directory of `drive`, `depth` levels below the root, as `listing`
  // holds it; its lists of scan positions come from `pool` and go back to
  // it (from the heap when there is none).
  CachedDirectory(int drive, size_t depth, DirectoryListing listing, ScanListPool* pool = nullptr);

  // Makes this object a directory of `drive`, `depth` levels below the
  // root, with an empty listing to be filled; the storage of the directory
  // it was is kept for the new one.
  void Reset(int drive, size_t depth);

  int drive() const { return drive_; }
  // The host path below the drive's root (names joined by "/") that the
  // directory keeps of its own: only one off the cache's path keeps it
  // (the path's directories share the cache's one path; see
  // DirectoryCache::HostPathOf).
  std::string_view own_host_path() const {
    return own_host_path_ ? std::string_view(*own_host_path_) : std::string_view();
  }
  void KeepHostPath(std::string_view host_path) {
    own_host_path_ = std::make_unique<std::string>(host_path);
  }
  // 0 for the root.
  size_t depth() const { return depth_; }
  bool is_root() const { return depth_ == 0; }
  DirectoryListing& listing() { return listing_; }

  // The DOS name at scan position `pos` ("." and ".." for the two
  // synthesised entries) and its attribute byte.
  std::string_view NameAt(uint32_t pos) const {
    if (pos == kDotEntry) return ".";
    if (pos == kDotDotEntry) return "..";
    return listing_.DosName(pos);
  }
  uint8_t AttributeAt(uint32_t pos) const {
    if (pos == kDotEntry || pos == kDotDotEntry) return kAttrDirectory;
    return listing_.Attribute(pos);
  }

  // The DOS name of entry i, upper-cased.
  std::string_view UpperName(uint32_t i);
  // The entries whose upper-cased DOS name is `upper`, in directory order.
  std::vector<uint32_t> EntriesNamed(std::string_view upper);
  // The same, appended to `out`.
  void AppendEntriesNamed(std::string_view upper, std::vector<uint32_t>& out);
  // The first subdirectory whose upper-cased DOS name is `upper`.
  std::optional<uint32_t> FirstDirectoryNamed(std::string_view upper);
  // Entry `pos` was just returned by a find: a name looked up next is
  // mostly it or one close after it.
  void NoteReturned(uint32_t pos) { recent_ = pos; }
  // True when some DOS name holds a "\".
  bool HasNamesWithBackslash();
  // True when some DOS name holds "*" or "?".
  bool HasNamesWithWildcards();

  // Every position a "*.*" scan with `mask` returns, in order. Shared, so a
  // scan holds it while the directory lists it for the next scan.
  std::shared_ptr<const ScanPositions> AllMatching(uint8_t mask);
  // True when that scan returns every position there is, in order: the
  // two dot entries where LeadingDots says so, then each entry. Mostly it
  // does, and then no list need be made: the listing knows the answer
  // without a look at its entries.
  bool EveryEntryMatches(uint8_t mask) const;
  // How many of the two dot entries lead a "*.*" scan with `mask`: none
  // in the root, nor when the mask finds no directory.
  uint32_t LeadingDots(uint8_t mask) const {
    return !is_root() && PassesMask(kAttrDirectory, mask) ? 2 : 0;
  }
  // True when a find may return entry position `pos` at all (its name fits
  // the DTA).
  bool Returnable(uint32_t pos) const {
    const size_t length = NameAt(pos).size();
    return length > 0 && length <= kLongestFoundName;
  }

  // Lets the lists of AllMatching that no scan holds go, their storage to
  // the pool, when the listing is small enough to be listed again at once:
  // a directory the walk has gone below then costs its listing and little
  // more, however deep the path.
  void LetSmallListsGo();

  // Entry i's attribute changed: the lists of AllMatching are rebuilt.
  void SetAttribute(uint32_t i, uint8_t attribute);

 private:
  struct MaskList {
    uint8_t mask;
    std::shared_ptr<ScanPositions> positions;
  };

  // True when every upper-cased name is its entry's alone, so that the
  // first entry of a name found anywhere is the only one.
  bool NamesUnique() const { return listing_.DosNamesDistinct() && listing_.DosNamesUpperCased(); }
  // The entry named `upper` among those a run of finds asks for: the one
  // returned or looked up last, the few after it, and the first few; only
  // where NamesUnique. Saves building the index for most lookups.
  std::optional<uint32_t> NearbyNamed(std::string_view upper) const;
  void BuildNameIndex();
  // Entry i's upper-cased name, the index being built.
  std::string_view IndexedName(uint32_t i) const;
  size_t SlotOf(std::string_view upper) const;
  // True when some DOS name holds what `holds` looks for: a byte, so that
  // the text of all the names is looked at first.
  bool SomeDosNameHolds(bool (*holds)(std::string_view)) const;
  // Drops the lists of AllMatching, giving the storage of those that no
  // scan holds back to the pool.
  void DropMaskLists();

  int drive_ = 0;
  // Apart, since only a directory off the path has one.
  std::unique_ptr<std::string> own_host_path_;
  size_t depth_ = 0;
  DirectoryListing listing_;

  // Built together on first use: the upper-cased names (the DOS names
  // themselves when upper-casing leaves every one as it is, else a copy in
  // one buffer), an open-addressing table of the first entry of each name
  // (index + 1, 0 = free), and a chain to the next entry of the same name.
  // Apart, since most directories never need it: each directory on a deep
  // path costs only what it must.
  struct NameIndex {
    bool names_upper_cased = false;
    std::string upper_names;
    std::vector<uint32_t> upper_offsets;
    std::vector<uint32_t> slots;
    std::vector<uint32_t> next_same;
  };
  bool indexed_ = false;
  std::unique_ptr<NameIndex> index_;

  uint32_t recent_ = 0;
  std::optional<bool> backslash_names_;
  std::optional<bool> wildcard_names_;

  std::vector<MaskList> by_mask_;
  ScanListPool* pool_;
};

// The directories on the current path: the most recently read directory
// and its ancestors, each read from the source once while it stays on the
// path. Directories off the path are dropped (a scan may still hold one);
// the storage of those that nothing holds any more serves the next ones.
class DirectoryCache {
 public:
  explicit DirectoryCache(DirectorySource& source) : source_(source) {}

  // The root directory of `drive`; null when it cannot be read. The root
  // is the first directory of the path, and the reference stays valid as
  // long as it is (until the root of another drive or Clear): a find
  // asks for it every time, and a copy of a shared pointer costs an atomic
  // operation.
  const std::shared_ptr<CachedDirectory>& Root(int drive);
  // The subdirectory that entry `entry` of `parent` names; nothing when it
  // cannot be read. `parent` comes from Root or Child.
  std::shared_ptr<CachedDirectory> Child(const std::shared_ptr<CachedDirectory>& parent,
                                         uint32_t entry);

  // Where the plain reading of a pattern can start without reading
  // anything: a directory on the path, OnPath(components), and the
  // components that lead there.
  struct PathStart {
    size_t components = 0;  // 0: the root
    // True when a directory above the start holds a name with "\", so
    // that the pattern may also be read with joined names from there.
    bool backslash_names_above = false;
  };
  // The deepest directory on the path that `pattern`'s leading directory
  // components name one to one from the root of its drive (a directory on
  // the path was reached as the first subdirectory of its name); nothing
  // when the path is not on that drive.
  std::optional<PathStart> DeepestOnPath(const FindPattern& pattern);
  // The directory `depth` levels below the root on the path (depth below
  // the path's length). The reference stays valid while the directory is
  // on the path: a Child of it or of a directory below it leaves it there.
  const std::shared_ptr<CachedDirectory>& OnPath(size_t depth) const { return path_[depth].dir; }

  // The host path of `dir` below its drive's root, names joined by "/":
  // a prefix of the path's one host path for a directory on the path, else
  // the path the directory keeps. Valid until the path next changes.
  std::string_view HostPathOf(const CachedDirectory& dir) const;

  // A scan starts in `dir`: when it is on the path above its end, the walk
  // has come back up, and the directory below it lets its small lists go
  // (CachedDirectory::LetSmallListsGo): however deep the path, only the few
  // directories about the walk's place hold lists.
  void ScanStartsIn(const CachedDirectory& dir);

  // Takes back a directory that a scan let go of: its storage serves a
  // later directory when nothing else holds it (the path among others).
  void GiveBack(std::shared_ptr<CachedDirectory> dir);

  // Forgets every directory (the disk changed under the cache).
  void Clear();

  DirectorySource& source() { return source_; }

 private:
  struct Level {
    std::shared_ptr<CachedDirectory> dir;
    // Where the directory's upper-cased name ends in upper_path_.
    size_t upper_end = 0;
    // Where its host name ends in host_path_.
    size_t host_end = 0;
    uint32_t entry_in_parent = 0;
    // False from the first directory down whose name holds a "\": such a
    // name is never one component of a pattern.
    bool plain = true;
    // True when a directory above this one holds a name with "\".
    bool backslash_names_above = false;
  };

  bool IsOnPath(const CachedDirectory& dir) const;
  std::shared_ptr<CachedDirectory> Read(int drive, std::string_view host_path, size_t depth);
  // Drops the levels from `depth` down.
  void CutPath(size_t depth);

  DirectorySource& source_;
  int drive_ = 0;
  // A deque: a deep path grows without moving what it holds.
  std::deque<Level> path_;
  // The last answer of DeepestOnPath and the pattern it was for; forgotten
  // whenever the path changes.
  struct DeepestAnswer {
    uint64_t pattern_version = 0;  // 0: none
    int drive = 0;
    PathStart start;
  };
  DeepestAnswer last_deepest_;
  // The upper-cased DOS names of the levels below the root, "\" between
  // them: the path as a pattern spells it.
  std::string upper_path_;
  // The host path of the deepest directory on the path: the host path of
  // every level is a prefix of it. The path costs its own length, not the
  // depth times the path.
  std::string host_path_;
  std::string host_path_scratch_;
  std::string upper_name_scratch_;
  ScanListPool lists_;
  std::vector<std::shared_ptr<CachedDirectory>> spares_;
};

}  // namespace nameseek
