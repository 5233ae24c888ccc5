#include "dos_services/directory_listing.h"

#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

#include "code_page/code_page.h"
#include "dos_services/name_hash.h"

namespace nameseek {
namespace {

// Up to this many entries, every pair of names is compared.
constexpr uint32_t kPairwiseEntries = 16;
// The most slots of the table of names kept from one directory to the next.
constexpr size_t kKeptTableSlots = 1 << 16;

uint32_t Checked32(size_t value) {
  if (value > std::numeric_limits<uint32_t>::max()) {
    throw std::length_error("directory listing too large");
  }
  return static_cast<uint32_t>(value);
}

uint16_t CheckedNameLength(size_t length) {
  if (length > std::numeric_limits<uint16_t>::max()) throw std::length_error("name too long");
  return static_cast<uint16_t>(length);
}

}  // namespace

void DirectoryListing::Add(std::string_view host_name, std::string_view dos_name, uint8_t attribute,
                           std::optional<EntryDetails> details) {
  const uint32_t host_offset = Checked32(names_.size());
  if (!host_name.empty()) std::memcpy(Extend(host_name.size()), host_name.data(), host_name.size());
  // Most entries have the same name on the disk and in DOS: keep it once.
  uint32_t dos_offset = host_offset;
  if (dos_name != host_name) {
    dos_name_changed_ = true;
    dos_offset = Checked32(names_.size());
    if (!dos_name.empty()) std::memcpy(Extend(dos_name.size()), dos_name.data(), dos_name.size());
  }
  if (dos_names_upper_cased_) dos_names_upper_cased_ = IsUpperCased(dos_name);
  AddEntry(host_offset, host_name.size(), dos_offset, dos_name.size(), attribute, details);
}

void DirectoryListing::AddUpperCased(std::string_view host_name, uint8_t attribute,
                                     std::optional<EntryDetails> details) {
  const size_t n = host_name.size();
  const uint32_t host_offset = Checked32(names_.size());
  // The DOS name is made after the host name, and dropped again when it is
  // the same.
  const uint32_t dos_offset = Checked32(host_offset + n);
  char* at = Extend(2 * n);
  if (n != 0) std::memcpy(at, host_name.data(), n);
  const bool differs = CopyUpperCased(host_name, at + n);
  if (!differs) names_.resize(dos_offset);
  if (differs) dos_name_changed_ = true;
  AddEntry(host_offset, host_name.size(), differs ? dos_offset : host_offset, host_name.size(),
           attribute, details);
}

void DirectoryListing::AddEntry(uint32_t host_offset, size_t host_length, uint32_t dos_offset,
                                size_t dos_length, uint8_t attribute,
                                const std::optional<EntryDetails>& details) {
  // Both names lie within the buffer: when its size fits, so do they.
  Checked32(names_.size());
  dos_names_distinct_ = false;
  if (dos_length > kLongestFoundName) dos_name_too_long_ = true;
  if (dos_length == 0) dos_name_empty_ = true;
  if (dos_length != 0 && std::memchr(names_.data() + dos_offset, 0, dos_length) != nullptr) {
    dos_name_holds_nul_ = true;
  }
  attributes_of_all_ |= attribute;
  entries_.push_back(Entry{host_offset, dos_offset, CheckedNameLength(host_length),
                           CheckedNameLength(dos_length), attribute});
  if (details || !details_.empty()) {
    details_.resize(entries_.size() - 1);
    details_.push_back(details);
  }
}

void DirectoryListing::Clear() {
  names_.clear();
  entries_.clear();
  details_.clear();
  dos_names_upper_cased_ = true;
  dos_name_changed_ = false;
  dos_names_distinct_ = false;
  dos_name_too_long_ = false;
  dos_name_empty_ = false;
  dos_name_holds_nul_ = false;
  attributes_of_all_ = 0;
}

void DirectoryListing::SetAttribute(size_t i, uint8_t attribute) {
  entries_[i].attribute = attribute;
  // Seldom: only a closer look corrects an attribute.
  attributes_of_all_ = 0;
  for (const Entry& entry : entries_) attributes_of_all_ |= entry.attribute;
}

void DirectoryListing::MakeDosNamesDistinct() {
  dos_names_distinct_ = true;  // so it is once this is done
  if (!dos_name_too_long_ && (!dos_name_changed_ || entries_.size() < 2)) return;
  const auto n = static_cast<uint32_t>(entries_.size());
  // Each repeated entry with the entry that had its name first.
  std::vector<std::pair<uint32_t, uint32_t>> repeated;
  if (n <= kPairwiseEntries && !dos_name_too_long_) {
    // Most directories are small: comparing every pair is cheaper than a table.
    for (uint32_t i = 1; i < n; ++i) {
      for (uint32_t j = 0; j < i; ++j) {
        if (SameDosName(j, i)) {
          repeated.emplace_back(i, j);
          break;
        }
      }
    }
    if (repeated.empty()) return;
  }
  // The table holds each name once, a repeated entry's only once it has a
  // name of its own: at most n names.
  size_t capacity = 16;
  while (capacity < entries_.size() * 2) capacity *= 2;
  // A table of the call's own, not one kept per thread: a thread-local
  // object with a destructor faults when a thread of the MinGW runtime
  // ends. One allocation costs little beside the directory's read.
  std::vector<uint32_t> name_table(capacity, 0);
  if (n <= kPairwiseEntries && !dos_name_too_long_) {
    size_t next = 0;
    for (uint32_t i = 0; i < n; ++i) {
      if (next < repeated.size() && repeated[next].first == i) {
        ++next;
      } else {
        name_table[FreeSlotOrOwner(name_table, DosName(i))] = i + 1;
      }
    }
  } else {
    for (uint32_t i = 0; i < n; ++i) {
      if (entries_[i].dos_length > kLongestFoundName) continue;  // cut below
      const size_t slot = FreeSlotOrOwner(name_table, DosName(i));
      if (name_table[slot] == 0) {
        name_table[slot] = i + 1;
      } else {
        repeated.emplace_back(i, name_table[slot] - 1);
      }
    }
  }
  // The names only ever grow in number, so the first free number of a name
  // never goes down: each name's search goes on where its last one ended,
  // and k twins of a name cost about k tries, not k * k.
  std::vector<uint64_t> next_number(repeated.empty() ? 0 : n, 2);
  std::string name;
  for (const auto& [i, first] : repeated) {
    const size_t base_length = entries_[first].dos_length;
    name.assign(DosName(first));
    size_t slot = 0;
    for (uint64_t& number = next_number[first];; ++number) {
      name.resize(base_length);
      name.append(1, '~').append(std::to_string(number));
      slot = FreeSlotOrOwner(name_table, name);
      if (name_table[slot] == 0) {
        ++number;
        break;
      }
    }
    SetDosName(i, name);
    name_table[slot] = i + 1;
  }
  if (dos_name_too_long_) ShortenTooLongNames(name_table);
  // A huge directory's table is not kept for the small ones after it.
  if (name_table.size() > kKeptTableSlots) std::vector<uint32_t>().swap(name_table);
}

size_t DirectoryListing::FreeSlotOrOwner(const std::vector<uint32_t>& table,
                                         std::string_view name) const {
  const size_t mask = table.size() - 1;
  size_t slot = NameHash(name) & mask;
  while (table[slot] != 0 && DosName(table[slot] - 1) != name) {
    slot = (slot + 1) & mask;
  }
  return slot;
}

void DirectoryListing::ShortenTooLongNames(std::vector<uint32_t>& table) {
  dos_name_too_long_ = false;
  std::string name;
  for (uint32_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].dos_length <= kLongestFoundName) continue;
    // Room for the number; the cut falls where a character ends.
    const std::string_view whole = DosName(i);
    size_t cut = kLongestFoundName - dta::kMostSuffixBytes;
    while (cut > 0 && (static_cast<uint8_t>(whole[cut]) & 0xC0) == 0x80) --cut;
    const std::string base(whole.substr(0, cut));
    size_t slot = 0;
    for (uint64_t number = 2;; ++number) {
      name = base + "~" + std::to_string(number);
      slot = FreeSlotOrOwner(table, name);
      if (table[slot] == 0) break;
    }
    SetDosName(i, name);
    table[slot] = i + 1;
  }
}

void DirectoryListing::SetDosName(size_t i, std::string_view name) {
  entries_[i].dos_offset = Checked32(names_.size());
  entries_[i].dos_length = CheckedNameLength(name.size());
  if (name.size() > kLongestFoundName) dos_name_too_long_ = true;
  if (name.empty()) dos_name_empty_ = true;
  if (name.find('\0') != std::string_view::npos) dos_name_holds_nul_ = true;
  if (!name.empty()) std::memcpy(Extend(name.size()), name.data(), name.size());
  dos_name_changed_ = true;
}

}  // namespace nameseek
