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

// What the run asks the reader. A directory's request begins a stream of
// listings: that directory's, then those the walk is to read next, in its
// order, as many as the run has room for (`count`); kMore gives room for
// `count` more of the same stream.
struct ReaderRequest {
  enum class Kind : uint8_t { kDirectory = 'L', kDetails = 'D', kMore = 'M' };
  Kind kind = Kind::kDirectory;
  std::string dir;        // below the drive's root
  std::string host_name;  // kDetails: the entry
  uint8_t attribute = 0;  // kDetails: the entry's attribute as listed
  uint32_t stream = 0;    // kDirectory: the stream it begins
  uint32_t count = 0;     // kDirectory, kMore: listings the run has room for
};

std::string EncodeRequest(const ReaderRequest& request);
// False for bytes that are no request.
bool DecodeRequest(std::string_view bytes, ReaderRequest& request);

// A directory's read: whether it could be read (if not, `error`, the errno
// of the read), and its entries (their names, DOS names, attributes and
// the details known already).
std::string EncodeListing(bool read, int error, const DirectoryListing& listing);
// False for bytes that are no listing; else `read`, `error` (0 for a
// directory read) and `out` (empty on entry) as encoded, with DOS names
// distinct as they were made.
bool DecodeListing(std::string_view bytes, bool& read, int& error, DirectoryListing& out);

// What the reader sends the run: a listing of a stream, the stream's end
// (the walk's order holds nothing more it knows), or a details reply.
struct ReaderMessage {
  enum class Kind : uint8_t { kListing = 'P', kEnd = 'E', kDetails = 'R' };
  Kind kind = Kind::kListing;
  uint32_t stream = 0;    // kListing, kEnd
  std::string_view dir;   // kListing: the directory
  std::string_view body;  // kListing: EncodeListing's; kDetails: EncodeDetails'
};
std::string EncodeStreamListing(uint32_t stream, std::string_view dir, bool read, int error,
                                const DirectoryListing& listing);
std::string EncodeStreamEnd(uint32_t stream);
std::string EncodeDetailsReply(const std::optional<EntryDetails>& details, uint8_t attribute);
// False for bytes that are no message; `message` then views `bytes`.
bool DecodeMessage(std::string_view bytes, ReaderMessage& message);

// An entry's details, if it could be read, and its attribute as corrected.
std::string EncodeDetails(const std::optional<EntryDetails>& details, uint8_t attribute);
bool DecodeDetails(std::string_view bytes, std::optional<EntryDetails>& details,
                   uint8_t& attribute);

}  // namespace nameseek
