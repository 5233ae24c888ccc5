#include "dos_services/directory_cache.h"

#include <algorithm>
#include <utility>

#include "code_page/code_page.h"
#include "dos_services/common_prefix.h"
#include "dos_services/find_pattern.h"
#include "dos_services/name_hash.h"
#include "machine/dta.h"

namespace nameseek {
namespace {

// Directories whose storage waits for the next ones, and lists of scan
// positions: enough for the walk's ups and downs.
constexpr size_t kSpareDirectories = 8;
constexpr size_t kSpareLists = 16;
// The most positions a list kept for later has room for.
constexpr size_t kLargestSpareList = 4096;
// Up to this many entries, a directory's scan lists are made again when
// needed rather than kept while the walk is below it.
constexpr size_t kListedAgainAtOnce = 64;

// A power of two, so that SlotOf can mask instead of divide, and at least twice the entries, so
// that probing always meets a free slot: 8 entries give 16 slots, 9 give 32.
size_t TableSizeFor(size_t entries) {
  size_t size = 16;
  while (size < entries * 2) size *= 2;
  return size;
}

void JoinHostPath(std::string_view parent, std::string_view name, std::string& path) {
  path.assign(parent);
  if (!path.empty()) path += '/';
  path += name;
}

bool HoldsBackslash(std::string_view name) { return name.find('\\') != std::string_view::npos; }

bool HoldsWildcard(std::string_view name) {
  return name.find('*') != std::string_view::npos || name.find('?') != std::string_view::npos;
}

}  // namespace

std::shared_ptr<ScanPositions> ScanListPool::Take() {
  if (lists_.empty()) return std::make_shared<ScanPositions>();
  std::shared_ptr<ScanPositions> list = std::move(lists_.back());
  lists_.pop_back();
  list->clear();
  return list;
}

void ScanListPool::GiveBack(std::shared_ptr<ScanPositions> list) {
  // A count of 1 means the caller moved its pointer in and no scan still reads the list, which the
  // next Take would empty under it. A caller that passes a copy and keeps its own gets nothing
  // pooled.
  if (list && list.use_count() == 1 && list->capacity() <= kLargestSpareList &&
      lists_.size() < kSpareLists) {
    lists_.push_back(std::move(list));
  }
}

CachedDirectory::CachedDirectory(int drive, size_t depth, DirectoryListing listing,
                                 ScanListPool* pool)
    : drive_(drive), depth_(depth), listing_(std::move(listing)), pool_(pool) {}

void CachedDirectory::Reset(int drive, size_t depth) {
  drive_ = drive;
  own_host_path_.reset();
  depth_ = depth;
  listing_.Clear();
  // The NameIndex object stays for its buffers; this flag marks their content as stale until
  // BuildNameIndex refills them.
  indexed_ = false;
  recent_ = 0;
  backslash_names_.reset();
  wildcard_names_.reset();
  DropMaskLists();
}

void CachedDirectory::BuildNameIndex() {
  const auto n = static_cast<uint32_t>(listing_.size());
  if (!index_) index_ = std::make_unique<NameIndex>();
  index_->upper_names.clear();
  index_->upper_offsets.clear();
  index_->names_upper_cased = listing_.DosNamesUpperCased();
  if (!index_->names_upper_cased) {
    index_->upper_offsets.reserve(n + 1);
    for (uint32_t i = 0; i < n; ++i) {
      index_->upper_offsets.push_back(static_cast<uint32_t>(index_->upper_names.size()));
      index_->upper_names += listing_.DosName(i);
    }
    // A closing offset after the last name lets IndexedName take the length of entry n - 1 as a
    // difference, like any other.
    index_->upper_offsets.push_back(static_cast<uint32_t>(index_->upper_names.size()));
    UpperCaseInPlace(index_->upper_names);  // keeps every byte where it was
  }

  index_->slots.assign(TableSizeFor(n), 0);
  index_->next_same.assign(n, 0);
  // From the last entry to the first, each going in front of its chain:
  // the chains end up in directory order.
  for (uint32_t i = n; i-- > 0;) {
    // With entries 0 and 2 of one name, entry 2 sets the slot to 3; entry 0 then takes that 3 as
    // its link and sets the slot to 1, so a lookup meets 0 before 2.
    const size_t slot = SlotOf(IndexedName(i));
    index_->next_same[i] = index_->slots[slot];
    index_->slots[slot] = i + 1;
  }
  indexed_ = true;
}

std::string_view CachedDirectory::IndexedName(uint32_t i) const {
  if (index_->names_upper_cased) return listing_.DosName(i);
  return std::string_view(index_->upper_names)
      .substr(index_->upper_offsets[i], index_->upper_offsets[i + 1] - index_->upper_offsets[i]);
}

// The slot that holds `upper`'s first entry, or the free slot where it
// would go.
size_t CachedDirectory::SlotOf(std::string_view upper) const {
  // Linear probing, wrapped round by the mask. It ends because the table is at most half full, and
  // since no entry is removed between builds, a free slot proves the name absent.
  const size_t mask = index_->slots.size() - 1;
  size_t slot = NameHash(upper) & mask;
  while (index_->slots[slot] != 0 && IndexedName(index_->slots[slot] - 1) != upper)
    slot = (slot + 1) & mask;
  return slot;
}

std::string_view CachedDirectory::UpperName(uint32_t i) {
  if (!indexed_) BuildNameIndex();
  return IndexedName(i);
}

std::vector<uint32_t> CachedDirectory::EntriesNamed(std::string_view upper) {
  std::vector<uint32_t> out;
  AppendEntriesNamed(upper, out);
  return out;
}

std::optional<uint32_t> CachedDirectory::NearbyNamed(std::string_view upper) const {
  constexpr uint32_t kAfter = 4;
  constexpr uint32_t kFirst = 4;
  const auto n = static_cast<uint32_t>(listing_.size());
  // With recent_ 10 and 12 entries this tries 10 and 11, then the loop below tries 0 to 3. After a
  // find returned "." or "..", recent_ lies far past the entries and this loop ends at once.
  // Finding nothing here only means not close by, so callers go on to the index.
  for (uint32_t k = 0; k < kAfter && recent_ + k < n; ++k) {
    if (listing_.DosName(recent_ + k) == upper) return recent_ + k;
  }
  for (uint32_t k = 0; k < kFirst && k < n; ++k) {
    if (listing_.DosName(k) == upper) return k;
  }
  return std::nullopt;
}

void CachedDirectory::AppendEntriesNamed(std::string_view upper, std::vector<uint32_t>& out) {
  if (NamesUnique()) {
    if (const auto near = NearbyNamed(upper)) {
      recent_ = *near;
      out.push_back(*near);
      return;
    }
  }
  if (!indexed_) BuildNameIndex();
  // The caller's vector may already hold entries from other lookups; recent_ must come from the
  // ones this call adds.
  const size_t first = out.size();
  for (uint32_t link = index_->slots[SlotOf(upper)]; link != 0;
       link = index_->next_same[link - 1]) {
    out.push_back(link - 1);
  }
  if (out.size() > first) recent_ = out[first];
}

std::optional<uint32_t> CachedDirectory::FirstDirectoryNamed(std::string_view upper) {
  if (NamesUnique()) {
    if (const auto near = NearbyNamed(upper)) {
      recent_ = *near;
      if (listing_.Attribute(*near) & kAttrDirectory) return near;
      return std::nullopt;  // the only entry of that name is no directory
    }
  }
  if (!indexed_) BuildNameIndex();
  // Names may repeat here, so a plain file ahead of a directory in the chain is passed over
  // instead of ending the search.
  for (uint32_t link = index_->slots[SlotOf(upper)]; link != 0;
       link = index_->next_same[link - 1]) {
    if (listing_.Attribute(link - 1) & kAttrDirectory) {
      recent_ = link - 1;
      return link - 1;
    }
  }
  return std::nullopt;
}

bool CachedDirectory::HasNamesWithBackslash() {
  if (!backslash_names_) backslash_names_ = SomeDosNameHolds(HoldsBackslash);
  return *backslash_names_;
}

bool CachedDirectory::HasNamesWithWildcards() {
  if (!wildcard_names_) wildcard_names_ = SomeDosNameHolds(HoldsWildcard);
  return *wildcard_names_;
}

bool CachedDirectory::SomeDosNameHolds(bool (*holds)(std::string_view)) const {
  // Mostly no name at all holds one: one look at every byte settles it.
  if (!holds(listing_.AllNames())) return false;
  for (size_t i = 0; i < listing_.size(); ++i) {
    if (holds(listing_.DosName(i))) return true;
  }
  return false;
}

std::shared_ptr<const ScanPositions> CachedDirectory::AllMatching(uint8_t mask) {
  for (const MaskList& list : by_mask_) {
    if (list.mask == mask) return list.positions;
  }
  std::shared_ptr<ScanPositions> positions =
      pool_ ? pool_->Take() : std::make_shared<ScanPositions>();
  positions->reserve(listing_.size() + 2);
  // The two synthesised entries count as directories, so a mask that leaves directories out leaves
  // them out too.
  if (!is_root() && PassesMask(kAttrDirectory, mask)) {
    positions->push_back(kDotEntry);
    positions->push_back(kDotDotEntry);
  }
  const auto n = static_cast<uint32_t>(listing_.size());
  for (uint32_t i = 0; i < n; ++i) {
    if (PassesMask(listing_.Attribute(i), mask) && Returnable(i)) positions->push_back(i);
  }
  // The directory and the caller share one list, so its use count stays above 1 while a scan holds
  // it, and LetSmallListsGo leaves it alone.
  by_mask_.push_back(MaskList{mask, positions});
  return positions;
}

bool CachedDirectory::EveryEntryMatches(uint8_t mask) const {
  // Without a volume label among them, the mask passes all when it passes
  // their bits together.
  const uint8_t attributes = listing_.AttributesOfAll();
  return mask != kAttrVolume && (attributes & kAttrVolume) == 0 && PassesMask(attributes, mask) &&
         listing_.AllDosNamesFit();
}

void CachedDirectory::SetAttribute(uint32_t i, uint8_t attribute) {
  if (listing_.Attribute(i) == attribute) return;
  listing_.SetAttribute(i, attribute);
  // A scan under way goes on with the list it holds, made from the old attribute; the next
  // AllMatching makes a new one.
  DropMaskLists();
}

void CachedDirectory::LetSmallListsGo() {
  if (listing_.size() > kListedAgainAtOnce) return;
  std::erase_if(by_mask_, [this](MaskList& list) {
    if (list.positions.use_count() != 1) return false;
    if (pool_) pool_->GiveBack(std::move(list.positions));
    return true;
  });
}

void CachedDirectory::DropMaskLists() {
  if (pool_) {
    for (MaskList& list : by_mask_) pool_->GiveBack(std::move(list.positions));
  }
  by_mask_.clear();
}

// --- The cache ---------------------------------------------------------------

std::shared_ptr<CachedDirectory> DirectoryCache::Read(int drive, std::string_view host_path,
                                                      size_t depth) {
  std::shared_ptr<CachedDirectory> dir;
  if (spares_.empty()) {
    dir = std::make_shared<CachedDirectory>(drive, depth, DirectoryListing(), &lists_);
  } else {
    dir = std::move(spares_.back());
    spares_.pop_back();
    dir->Reset(drive, depth);
  }
  // The listing is empty here on both branches. After a failure, whatever was filled in goes to
  // the spares with the object, and Reset clears it before the next use.
  if (!source_.ReadDirectory(drive, host_path, dir->listing())) {
    GiveBack(std::move(dir));
    return nullptr;
  }
  return dir;
}

void DirectoryCache::GiveBack(std::shared_ptr<CachedDirectory> dir) {
  if (dir && dir.use_count() == 1 && spares_.size() < kSpareDirectories) {
    spares_.push_back(std::move(dir));
  }
}

void DirectoryCache::CutPath(size_t depth) {
  if (path_.size() > depth) last_deepest_ = DeepestAnswer{};
  while (path_.size() > depth) {
    Level& level = path_.back();
    // A scan still holds it: off the path, it keeps its own host path.
    if (level.dir.use_count() > 1) {
      // Copied now, because the resize of host_path_ below cuts this text off.
      level.dir->KeepHostPath(std::string_view(host_path_).substr(0, level.host_end));
    }
    GiveBack(std::move(level.dir));
    path_.pop_back();
  }
  // Both texts shrink to the end of the deepest level left: with "A\BC" on the path, CutPath(2)
  // keeps the root and "A", and upper_path_ becomes "A".
  upper_path_.resize(path_.empty() ? 0 : path_.back().upper_end);
  host_path_.resize(path_.empty() ? 0 : path_.back().host_end);
}

void DirectoryCache::ScanStartsIn(const CachedDirectory& dir) {
  if (IsOnPath(dir) && dir.depth() + 1 < path_.size()) {
    path_[dir.depth() + 1].dir->LetSmallListsGo();
  }
}

std::string_view DirectoryCache::HostPathOf(const CachedDirectory& dir) const {
  if (IsOnPath(dir)) return std::string_view(host_path_).substr(0, path_[dir.depth()].host_end);
  return dir.own_host_path();
}

const std::shared_ptr<CachedDirectory>& DirectoryCache::Root(int drive) {
  if (drive_ == drive && !path_.empty()) return path_.front().dir;
  // Read before the old path is cut, so a drive that cannot be read leaves the path and drive_ as
  // they were.
  auto root = Read(drive, "", 0);
  static const std::shared_ptr<CachedDirectory> kNone;
  if (!root) return kNone;
  CutPath(0);
  path_.push_back(Level{std::move(root), 0, 0, 0, true, false});
  last_deepest_ = DeepestAnswer{};
  drive_ = drive;
  return path_.front().dir;
}

bool DirectoryCache::IsOnPath(const CachedDirectory& dir) const {
  // Identity decides, not depth alone: a directory that a scan still holds off the path can have
  // the same depth as a level on it.
  return dir.depth() < path_.size() && path_[dir.depth()].dir.get() == &dir;
}

std::shared_ptr<CachedDirectory> DirectoryCache::Child(
    const std::shared_ptr<CachedDirectory>& parent, uint32_t entry) {
  const size_t depth = parent->depth() + 1;
  const bool parent_on_path = IsOnPath(*parent);
  // Compares the entry index and not the name, since two entries may share a name.
  if (parent_on_path && depth < path_.size() && path_[depth].entry_in_parent == entry) {
    return path_[depth].dir;
  }
  JoinHostPath(HostPathOf(*parent), parent->listing().HostName(entry), host_path_scratch_);
  // Read before the path is touched, so a failure leaves it intact.
  auto child = Read(parent->drive(), host_path_scratch_, depth);
  if (child && !parent_on_path) child->KeepHostPath(host_path_scratch_);
  if (child && parent_on_path) {
    CutPath(depth);
    host_path_.assign(host_path_scratch_);
    AssignUpperCase(parent->listing().DosName(entry), upper_name_scratch_);
    // The root adds nothing to upper_path_, so a first-level name takes no separator before it.
    if (depth > 1) upper_path_ += '\\';
    upper_path_ += upper_name_scratch_;
    const Level& above = path_.back();
    const bool plain = above.plain && !HoldsBackslash(upper_name_scratch_);
    const bool backslash_names_above =
        above.backslash_names_above || above.dir->HasNamesWithBackslash();
    path_.push_back(
        Level{child, upper_path_.size(), host_path_.size(), entry, plain, backslash_names_above});
    // The walk's scan is on the parent now; the directory above it is
    // scanned again only when the walk comes back up.
    if (depth >= 2) path_[depth - 2].dir->LetSmallListsGo();
    // CutPath forgets the answer only when it drops a level; a path that merely grew needs this,
    // or a pattern would keep its shallower start.
    last_deepest_ = DeepestAnswer{};
  }
  return child;
}

std::optional<DirectoryCache::PathStart> DirectoryCache::DeepestOnPath(const FindPattern& pattern) {
  if (path_.empty() || drive_ != pattern.drive()) return std::nullopt;
  DeepestAnswer& last = last_deepest_;
  if (last.pattern_version == pattern.version() && last.drive == pattern.drive()) {
    return last.start;
  }
  const std::string_view path = pattern.path();
  const size_t same = CommonPrefixLength(path, upper_path_);
  // Level k is named by the pattern when its name ends within the part the
  // pattern shares with the path, followed by a "\" in the pattern. The
  // levels named form the top of the path: a level's name ends before the
  // next one's, and within the shared part the path holds a "\" after
  // each name but the last. So the deepest is found by halving, and a
  // deep path costs its depth's logarithm here, not the depth.
  const auto named = [&](size_t depth) {
    const Level& level = path_[depth];
    return level.plain && level.upper_end <= same && level.upper_end < path.size() &&
           path[level.upper_end] == '\\';
  };
  // The final name is never a directory of the path.
  const size_t most = std::min(path_.size() - 1, pattern.size() - 1);
  size_t depth = 0;          // named, as the root always is
  size_t beyond = most + 1;  // not named, or past the most
  while (beyond - depth > 1) {
    const size_t middle = depth + (beyond - depth) / 2;
    if (named(middle)) {
      depth = middle;
    } else {
      beyond = middle;
    }
  }
  // Returned from the value, not from what was just stored: a load of it
  // would wait for the stores to land.
  const PathStart start{depth, path_[depth].backslash_names_above};
  last = DeepestAnswer{pattern.version(), pattern.drive(), start};
  return start;
}

void DirectoryCache::Clear() {
  // Directories that a scan still holds outlive this, each with the host path CutPath gave it.
  CutPath(0);
  drive_ = 0;
  last_deepest_ = DeepestAnswer{};
}

}  // namespace nameseek
