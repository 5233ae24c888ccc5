// Directory listings and entry details as bytes, for the walk's reader
// process to hand them to the run (see reader_process.h), and the requests
// the run sends it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "dos_services/directory_listing.h"

namespace nameseek {

// What the run asks the reader.
struct ReaderRequest {
  enum class Kind : uint8_t { kDirectory = 'L', kDetails = 'D' };
  Kind kind = Kind::kDirectory;
  std::string dir;        // below the drive's root
  std::string host_name;  // kDetails: the entry
  uint8_t attribute = 0;  // kDetails: the entry's attribute as listed
};

std::string EncodeRequest(const ReaderRequest& request);
// False for bytes that are no request.
bool DecodeRequest(std::string_view bytes, ReaderRequest& request);

// A directory's read: whether it could be read, and its entries (their
// names, DOS names, attributes and the details known already).
std::string EncodeListing(bool read, const DirectoryListing& listing);
// False for bytes that are no listing; else `read` and `out` (empty on
// entry) as encoded, with DOS names distinct as they were made.
bool DecodeListing(std::string_view bytes, bool& read, DirectoryListing& out);

// An entry's details, if it could be read, and its attribute as corrected.
std::string EncodeDetails(const std::optional<EntryDetails>& details, uint8_t attribute);
bool DecodeDetails(std::string_view bytes, std::optional<EntryDetails>& details,
                   uint8_t& attribute);

}  // namespace nameseek
