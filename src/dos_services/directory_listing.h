// One directory as read from a disk: its entries in the order the disk
// keeps them, with what a scan can tell of each without reading more.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "machine/dta.h"

namespace nameseek {

// The longest name a find can return (the DTA's name field less its NUL).
inline constexpr size_t kLongestFoundName = dta::kLongNameBytes - 1;

// What only a closer look at an entry tells (on the host, a stat).
struct EntryDetails {
  uint16_t time = 0;  // DOS-packed time word
  uint16_t date = 0;  // DOS-packed date word
  uint64_t size = 0;
  bool read_only = false;
};

// Names are kept in one buffer, so a directory of many entries costs a few
// allocations, not one per entry.
class DirectoryListing {
 public:
  // Adds an entry (its names lie outside the listing's own). `host_name`
  // is the name on the disk; `dos_name` the name a find returns.
  // `attribute` holds every bit but read-only, which comes with the
  // details. `details`, when known already, saves the closer look.
  void Add(std::string_view host_name, std::string_view dos_name, uint8_t attribute,
           std::optional<EntryDetails> details = std::nullopt);
  // Adds an entry whose DOS name is its host name upper-cased.
  void AddUpperCased(std::string_view host_name, uint8_t attribute,
                     std::optional<EntryDetails> details = std::nullopt);
  // True when every DOS name is upper-cased: each was added by
  // AddUpperCased, or by Add as its own upper case.
  bool DosNamesUpperCased() const { return dos_names_upper_cased_; }

  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  std::string_view HostName(size_t i) const {
    return std::string_view(names_.data() + entries_[i].host_offset, entries_[i].host_length);
  }
  std::string_view DosName(size_t i) const {
    return std::string_view(names_.data() + entries_[i].dos_offset, entries_[i].dos_length);
  }
  uint8_t Attribute(size_t i) const { return entries_[i].attribute; }

  // Details recorded for entry i, if any.
  const std::optional<EntryDetails>& Details(size_t i) const {
    return i < details_.size() ? details_[i] : kNoDetails;
  }
  void SetDetails(size_t i, const EntryDetails& d) {
    if (details_.size() <= i) details_.resize(entries_.size());
    details_[i] = d;
  }
  void SetAttribute(size_t i, uint8_t attribute);
  // The bits of every entry's attribute together: what the scans of the
  // directory need to know of them all, kept as the entries come in, so
  // that a listing read on another core need not be looked through again.
  uint8_t AttributesOfAll() const { return attributes_of_all_; }
  // True when a find can return every DOS name: none is empty, none longer
  // than kLongestFoundName.
  bool AllDosNamesFit() const { return !dos_name_too_long_ && !dos_name_empty_; }
  // True when some DOS name holds a 0 byte: as a text, it ends there.
  bool SomeDosNameHoldsNul() const { return dos_name_holds_nul_; }

  // The bytes of every name, host and DOS names alike, in one buffer: a
  // byte that occurs in no name is not there.
  std::string_view AllNames() const { return std::string_view(names_.data(), names_.size()); }

  // Where the entries lie in memory, and how many bytes they take: a
  // thread that takes the listing from the one that read it can bring
  // them to its cache beforehand.
  const void* EntryBytes() const { return entries_.data(); }
  size_t EntryByteCount() const { return entries_.size() * sizeof(Entry); }

  // The memory the listing holds for its names, entries and details,
  // room to grow included.
  size_t HeldBytes() const {
    return names_.capacity() + entries_.capacity() * sizeof(Entry) +
           details_.capacity() * sizeof(std::optional<EntryDetails>);
  }

  // Gives every entry whose DOS name an earlier entry already has (host
  // names that differ only in case upper-case alike) a DOS name of its own:
  // the name followed by "~2", "~3" and so on, the first number that no
  // other entry has. Costs about what a hash set of the names costs,
  // whatever their case mixes. A DOS name longer than a find can return
  // (kLongestFoundName) is cut, at a character's end, and given a number
  // the same way, so that no entry is passed over. DOS keeps one entry of each name in a directory;
  // so each host entry is found, listed and walked by a name of its own.
  void MakeDosNamesDistinct();
  // True when no two entries have the same DOS name: after
  // MakeDosNamesDistinct, until an entry is added.
  bool DosNamesDistinct() const { return dos_names_distinct_; }

  // Empties the listing; its storage is kept for the next one.
  void Clear();

 private:
  // Sixteen bytes: a scan of a listing read on another core costs as few
  // cache lines as can be. Names are far shorter than 64 KiB.
  struct Entry {
    uint32_t host_offset;
    uint32_t dos_offset;
    uint16_t host_length;
    uint16_t dos_length;
    uint8_t attribute;
  };
  static_assert(sizeof(Entry) == 16);
  static constexpr std::optional<EntryDetails> kNoDetails{};
  void AddEntry(uint32_t host_offset, size_t host_length, uint32_t dos_offset, size_t dos_length,
                uint8_t attribute, const std::optional<EntryDetails>& details);

  // True when the DOS name at `i` equals that at `j`.
  bool SameDosName(uint32_t i, uint32_t j) const { return DosName(i) == DosName(j); }
  // The slot of `table` (an open-addressing table of entry index + 1,
  // 0 = free) that holds the entry whose DOS name is `name`, else the free
  // slot where it would go.
  size_t FreeSlotOrOwner(const std::vector<uint32_t>& table, std::string_view name) const;
  void SetDosName(size_t i, std::string_view name);
  // Gives each entry whose DOS name is too long for a find its cut form
  // with the first free number; `table` holds every other name.
  void ShortenTooLongNames(std::vector<uint32_t>& table);

  // Grows without filling what it adds: the bytes are written at once.
  template <typename T>
  struct UnfilledAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
      using other = UnfilledAllocator<U>;
    };
    template <typename U>
    void construct(U* at) noexcept {
      ::new (static_cast<void*>(at)) U;
    }
    template <typename U, typename... Args>
    void construct(U* at, Args&&... args) {
      ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
  };
  // Room for `n` more name bytes at the end; where they go.
  char* Extend(size_t n) {
    const size_t at = names_.size();
    names_.resize(at + n);
    return names_.data() + at;
  }

  std::vector<char, UnfilledAllocator<char>> names_;
  std::vector<Entry> entries_;
  // Apart from the entries, since few listings have any: the details of
  // entry i, up to the last entry given some (empty when none has).
  std::vector<std::optional<EntryDetails>> details_;
  bool dos_names_upper_cased_ = true;
  // True once some entry's DOS name differs from its host name: only then
  // can two DOS names be the same.
  bool dos_name_changed_ = false;
  bool dos_names_distinct_ = false;
  // True when some DOS name is longer than kLongestFoundName.
  bool dos_name_too_long_ = false;
  // True when some DOS name is empty, or holds a 0 byte.
  bool dos_name_empty_ = false;
  bool dos_name_holds_nul_ = false;
  uint8_t attributes_of_all_ = 0;
};

// Where a machine's directory entries come from.
class DirectorySource {
 public:
  virtual ~DirectorySource() = default;

  // Reads directory `dir` of drive `drive` (1 = A:) into `out`, which is
  // empty on entry. `dir` is the host path below the drive's root, host
  // names joined by "/", empty for the root. False when the directory
  // cannot be read (missing, no permission, medium gone).
  virtual bool ReadDirectory(int drive, std::string_view dir, DirectoryListing& out) = 0;

  // The details of entry `host_name` of directory `dir` of drive `drive`;
  // nothing when it can no longer be read. May also correct the entry's
  // attribute (returned through `attribute`).
  virtual std::optional<EntryDetails> ReadDetails(int drive, std::string_view dir,
                                                  std::string_view host_name,
                                                  uint8_t& attribute) = 0;
};

}  // namespace nameseek
