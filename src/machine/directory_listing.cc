/*
 * Stores directory entries as records that point by offset and length into one shared name buffer,
 * from which the name getters cut their views.
 */
#include "machine/directory_listing.h"

#include <limits>
#include <stdexcept>

namespace nameseek {
namespace {

// Throws rather than cut a size short, which would make an entry point at another's name.
uint32_t Checked32(size_t value) {
  if (value > std::numeric_limits<uint32_t>::max()) {
    throw std::length_error("directory listing too large");
  }
  return static_cast<uint32_t>(value);
}

}  // namespace

void DirectoryListing::Add(std::string_view host_name, std::string_view dos_name, uint8_t attribute,
                           std::optional<EntryDetails> details) {
  Entry e{};
  e.host_offset = Checked32(names_.size());
  e.host_length = Checked32(host_name.size());
  names_.append(host_name);
  // Most entries have the same name on the disk and in DOS: keep it once.
  if (dos_name == host_name) {
    e.dos_offset = e.host_offset;
  } else {
    e.dos_offset = Checked32(names_.size());
    names_.append(dos_name);
  }
  e.dos_length = Checked32(dos_name.size());
  // Checks the buffer's end as well, before the entry is stored, so that offset plus length also
  // fits 32 bits.
  Checked32(names_.size());
  e.attribute = attribute;
  e.details = details;
  entries_.push_back(e);
}

// The view points into names_, so a later Add or Clear may invalidate it.
std::string_view DirectoryListing::HostName(size_t i) const {
  const Entry& e = entries_[i];
  return std::string_view(names_).substr(e.host_offset, e.host_length);
}

std::string_view DirectoryListing::DosName(size_t i) const {
  const Entry& e = entries_[i];
  return std::string_view(names_).substr(e.dos_offset, e.dos_length);
}

void DirectoryListing::Clear() {
  names_.clear();
  entries_.clear();
}

}  // namespace nameseek
