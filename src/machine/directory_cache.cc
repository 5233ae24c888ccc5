/*
 * Keeps directory listings in memory and answers lookups by name, attribute mask and path.
 * DirectoryCache holds one chain of directories from a drive's root downwards: Root starts it, and
 * Child reuses the next level or reads another one in its place. A CachedDirectory builds its name
 * index and its position lists when they are first asked for. The remembered prefix lets a lookup
 * start below the root, but counts only while its directory is still on the chain.
 */
#include "machine/directory_cache.h"

#include <functional>
#include <utility>

#include "machine/code_page.h"
#include "machine/dta.h"
#include "machine/find_pattern.h"

namespace nameseek {
namespace {

// The result is a power of two, so a bit mask can wrap slot numbers, and at least half the slots
// stay free, so a probe ends. 8 entries get 16 slots, 9 get 32.
size_t TableSizeFor(size_t entries) {
  size_t size = 16;
  while (size < entries * 2) size *= 2;
  return size;
}

// The root's path is empty and gets no separator: "" and "a" give "a", then "a" and "b" give
// "a/b".
std::string JoinHostPath(std::string_view parent, std::string_view name) {
  std::string path(parent);
  if (!path.empty()) path += '/';
  path += name;
  return path;
}

}  // namespace

CachedDirectory::CachedDirectory(int drive, std::string host_path, size_t depth,
                                 DirectoryListing listing)
    : drive_(drive),
      host_path_(std::move(host_path)),
      depth_(depth),
      listing_(std::move(listing)) {}

std::string_view CachedDirectory::NameAt(uint32_t pos) const {
  if (pos == kDotEntry) return ".";
  if (pos == kDotDotEntry) return "..";
  return listing_.DosName(pos);
}

uint8_t CachedDirectory::AttributeAt(uint32_t pos) const {
  if (pos == kDotEntry || pos == kDotDotEntry) return kAttrDirectory;
  return listing_.Attribute(pos);
}

bool CachedDirectory::Returnable(uint32_t pos) const {
  const size_t length = NameAt(pos).size();
  return length > 0 && length <= kLongestFoundName;
}

void CachedDirectory::BuildNameIndex() {
  const size_t n = listing_.size();
  // The extra offset marks the end of the last name: "AB" and "C" give 0, 2, 3, and entry i runs
  // from offset i to offset i + 1.
  upper_offsets_.reserve(n + 1);
  for (size_t i = 0; i < n; ++i) {
    upper_offsets_.push_back(static_cast<uint32_t>(upper_names_.size()));
    const std::string_view name = listing_.DosName(i);
    if (name.find('\\') != std::string_view::npos) backslash_names_ = true;
    upper_names_ += name;
  }
  upper_offsets_.push_back(static_cast<uint32_t>(upper_names_.size()));
  UpperCaseInPlace(upper_names_);  // keeps every byte where it was

  slots_.assign(TableSizeFor(n), 0);
  next_same_.assign(n, 0);
  // Indexed by the first entry of a name, this holds the last one chained so far, so appending
  // needs no walk and keeps directory order. When entries 0, 2 and 5 share a name, the slot holds
  // 1, next_same_[0] is 3 and next_same_[2] is 6.
  std::vector<uint32_t> last_same(n, 0);
  // Set before the loop, because UpperName would otherwise start building the index again.
  indexed_ = true;
  for (uint32_t i = 0; i < n; ++i) {
    const size_t slot = SlotOf(UpperName(i));
    if (slots_[slot] == 0) {
      slots_[slot] = i + 1;
      last_same[i] = i;
    } else {
      const uint32_t first = slots_[slot] - 1;
      next_same_[last_same[first]] = i + 1;
      last_same[first] = i;
    }
  }
}

// The slot that holds `upper`'s first entry, or the free slot where it
// would go.
size_t CachedDirectory::SlotOf(std::string_view upper) const {
  // The index must be built before this runs: an empty table has no slot to probe.
  const size_t mask = slots_.size() - 1;
  size_t slot = std::hash<std::string_view>{}(upper)&mask;
  while (slots_[slot] != 0 && std::string_view(upper_names_)
                                      .substr(upper_offsets_[slots_[slot] - 1],
                                              upper_offsets_[slots_[slot]] -
                                                  upper_offsets_[slots_[slot] - 1]) != upper) {
    slot = (slot + 1) & mask;
  }
  return slot;
}

std::string_view CachedDirectory::UpperName(uint32_t i) {
  if (!indexed_) BuildNameIndex();
  return std::string_view(upper_names_)
      .substr(upper_offsets_[i], upper_offsets_[i + 1] - upper_offsets_[i]);
}

std::vector<uint32_t> CachedDirectory::EntriesNamed(std::string_view upper) {
  if (!indexed_) BuildNameIndex();
  std::vector<uint32_t> out;
  // A name that is not there ends at a free slot, whose 0 skips the loop and leaves the result
  // empty.
  for (uint32_t link = slots_[SlotOf(upper)]; link != 0; link = next_same_[link - 1]) {
    out.push_back(link - 1);
  }
  return out;
}

std::optional<uint32_t> CachedDirectory::FirstDirectoryNamed(std::string_view upper) {
  if (!indexed_) BuildNameIndex();
  for (uint32_t link = slots_[SlotOf(upper)]; link != 0; link = next_same_[link - 1]) {
    // A file may share its upper-cased name with a directory, so the chain is followed past
    // entries that are not directories.
    if (listing_.Attribute(link - 1) & kAttrDirectory) return link - 1;
  }
  return std::nullopt;
}

bool CachedDirectory::HasNamesWithBackslash() {
  if (!indexed_) BuildNameIndex();
  return backslash_names_;
}

std::shared_ptr<const ScanPositions> CachedDirectory::AllMatching(uint8_t mask) {
  // A reference, so that the assignment at the end stores the list for the next call.
  std::shared_ptr<const ScanPositions>& cached = by_mask_[mask];
  if (cached) return cached;
  auto positions = std::make_shared<ScanPositions>();
  if (!is_root() && PassesMask(kAttrDirectory, mask)) {
    positions->push_back(kDotEntry);
    positions->push_back(kDotDotEntry);
  }
  for (uint32_t i = 0; i < listing_.size(); ++i) {
    if (PassesMask(listing_.Attribute(i), mask) && Returnable(i)) positions->push_back(i);
  }
  cached = std::move(positions);
  return cached;
}

void CachedDirectory::SetAttribute(uint32_t i, uint8_t attribute) {
  if (listing_.Attribute(i) == attribute) return;
  listing_.SetAttribute(i, attribute);
  // Only the directory's own hold on the lists is dropped; a scan under way goes on with the
  // positions it started with.
  for (auto& list : by_mask_) list.reset();
}

std::shared_ptr<CachedDirectory> DirectoryCache::Read(int drive, std::string host_path,
                                                      size_t depth) {
  DirectoryListing listing;
  if (!source_.ReadDirectory(drive, host_path, listing)) return nullptr;
  return std::make_shared<CachedDirectory>(drive, std::move(host_path), depth, std::move(listing));
}

std::shared_ptr<CachedDirectory> DirectoryCache::Root(int drive) {
  if (drive_ == drive && !path_.empty()) return path_.front().dir;
  // Read before anything is dropped, so a root that cannot be read leaves the current path and
  // drive as they were.
  auto root = Read(drive, "", 0);
  if (!root) return nullptr;
  path_.clear();
  path_.push_back({root, 0});
  drive_ = drive;
  last_prefix_ = Prefix{};
  return root;
}

bool DirectoryCache::IsOnPath(const CachedDirectory& dir) const {
  // Compares the object, not its path: a directory that was dropped and read again is a different
  // one.
  return dir.depth() < path_.size() && path_[dir.depth()].dir.get() == &dir;
}

std::shared_ptr<CachedDirectory> DirectoryCache::OnPath(const CachedDirectory& dir,
                                                        std::string_view upper) {
  const size_t depth = dir.depth() + 1;
  if (!IsOnPath(dir) || depth >= path_.size()) return nullptr;
  const Level& next = path_[depth];
  if (path_[dir.depth()].dir->UpperName(next.entry_in_parent) != upper) return nullptr;
  return next.dir;
}

std::shared_ptr<CachedDirectory> DirectoryCache::Child(
    const std::shared_ptr<CachedDirectory>& parent, uint32_t entry) {
  const size_t depth = parent->depth() + 1;
  const bool parent_on_path = IsOnPath(*parent);
  if (parent_on_path && depth < path_.size() && path_[depth].entry_in_parent == entry) {
    return path_[depth].dir;
  }
  auto child = Read(parent->drive(),
                    JoinHostPath(parent->host_path(), parent->listing().HostName(entry)), depth);
  // Levels below the parent are cut only after a successful read. With root, A and A/B on the
  // path, reading C in the root leaves root and C. A child of a parent off the path is returned
  // but not kept.
  if (child && parent_on_path) {
    path_.resize(depth);
    path_.push_back({child, entry});
  }
  return child;
}

void DirectoryCache::RememberPrefix(int drive, std::string_view prefix, size_t components,
                                    const std::shared_ptr<CachedDirectory>& dir) {
  if (drive != drive_) return;
  last_prefix_.path.assign(prefix);
  last_prefix_.components = components;
  // Held weakly, so remembering a directory does not keep it in memory once the path drops it.
  last_prefix_.dir = dir;
}

std::optional<std::pair<std::shared_ptr<CachedDirectory>, size_t>> DirectoryCache::Remembered(
    int drive, std::string_view path) const {
  if (drive != drive_ || last_prefix_.components == 0) return std::nullopt;
  const std::string& prefix = last_prefix_.path;
  // The prefix "A\B" serves "A\B\C", but neither "A\BC" nor "A\B" itself.
  if (path.size() <= prefix.size() || path[prefix.size()] != '\\' || !path.starts_with(prefix)) {
    return std::nullopt;
  }
  // A directory still on the path has kept every ancestor it was reached by.
  auto dir = last_prefix_.dir.lock();
  if (!dir || !IsOnPath(*dir)) return std::nullopt;
  return std::pair{dir, last_prefix_.components};
}

void DirectoryCache::Clear() {
  path_.clear();
  drive_ = 0;
  last_prefix_ = Prefix{};
}

}  // namespace nameseek
