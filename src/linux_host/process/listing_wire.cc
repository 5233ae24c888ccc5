/*
 * Turns listings, entry details and requests into bytes and back. Numbers go out as they lie in
 * memory, with no padding between fields, and texts follow a 32-bit length, so both ends must
 * share byte order and type sizes and handle the fields in the same order. Decoding cuts one field
 * after another off the front of a view and stops at the first that is too short. A stream message
 * is a kind byte and its own fields; DecodeMessage leaves the listing or details in it encoded,
 * for DecodeListing or DecodeDetails to take apart.
 */
#include "linux_host/process/listing_wire.h"

#include <cstring>

namespace nameseek {
namespace {

// Appends the bytes of plain value `value`.
template <typename T>
void Put(std::string& out, T value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// The length goes first because a name may hold a NUL or any other byte, so no terminator would
// do: "ab" takes 4 + 2 bytes.
void PutText(std::string& out, std::string_view text) {
  Put(out, static_cast<uint32_t>(text.size()));
  out.append(text);
}

// Reads from the front of `in`, which it shortens; false when too short.
template <typename T>
bool Take(std::string_view& in, T& value) {
  if (in.size() < sizeof value) return false;
  // Copied rather than read through a cast pointer: after a text of odd length the value may lie
  // at any alignment.
  std::memcpy(&value, in.data(), sizeof value);
  in.remove_prefix(sizeof value);
  return true;
}

// `text` views the bytes of `in` and lasts only as long as they do. On false the length may
// already be gone from `in`, so a caller must give up on the whole input, not try again.
bool TakeText(std::string_view& in, std::string_view& text) {
  uint32_t length = 0;
  if (!Take(in, length) || in.size() < length) return false;
  text = in.substr(0, length);
  in.remove_prefix(length);
  return true;
}

void PutDetails(std::string& out, const std::optional<EntryDetails>& details) {
  // This flag tells the decoder whether fields follow: unknown details are a single 0 byte.
  Put(out, static_cast<uint8_t>(details.has_value()));
  if (!details) return;
  Put(out, details->time);
  Put(out, details->date);
  Put(out, details->size);
  Put(out, static_cast<uint8_t>(details->read_only));
}

bool TakeDetails(std::string_view& in, std::optional<EntryDetails>& details) {
  uint8_t known = 0;
  if (!Take(in, known)) return false;
  // Emptied before the flag is looked at, so that a value the caller had there does not pass for
  // details received.
  details.reset();
  if (known == 0) return true;
  EntryDetails d;
  uint8_t read_only = 0;
  if (!Take(in, d.time) || !Take(in, d.date) || !Take(in, d.size) || !Take(in, read_only)) {
    return false;
  }
  d.read_only = read_only != 0;
  // Set only once every field is in: details cut short leave it empty.
  details = d;
  return true;
}

}  // namespace

// Every field is sent whatever the kind, so one layout serves all: a kDirectory request for "a/b"
// without a host name takes 1 + 7 + 4 + 1 + 4 + 4 = 21 bytes.
std::string EncodeRequest(const ReaderRequest& request) {
  std::string out;
  Put(out, static_cast<uint8_t>(request.kind));
  PutText(out, request.dir);
  PutText(out, request.host_name);
  Put(out, request.attribute);
  Put(out, request.stream);
  Put(out, request.count);
  return out;
}

bool DecodeRequest(std::string_view bytes, ReaderRequest& request) {
  uint8_t kind = 0;
  std::string_view dir, host_name;
  // The numbers are read straight into `request`, so on false they may have changed; the kind and
  // the texts are set only after all checks.
  if (!Take(bytes, kind) || !TakeText(bytes, dir) || !TakeText(bytes, host_name) ||
      !Take(bytes, request.attribute) || !Take(bytes, request.stream) ||
      !Take(bytes, request.count) || !bytes.empty()) {
    return false;
  }
  // Compared before the cast, so that `request.kind` only ever holds one of the named kinds.
  if (kind != static_cast<uint8_t>(ReaderRequest::Kind::kDirectory) &&
      kind != static_cast<uint8_t>(ReaderRequest::Kind::kDetails) &&
      kind != static_cast<uint8_t>(ReaderRequest::Kind::kMore)) {
    return false;
  }
  request.kind = static_cast<ReaderRequest::Kind>(kind);
  request.dir.assign(dir);
  request.host_name.assign(host_name);
  return true;
}

namespace {

// The head takes 1 + 4 + 8 = 13 bytes. The count in it tells the decoder where the entries must
// end.
void AppendListing(std::string& out, bool read, int error, const DirectoryListing& listing) {
  Put(out, static_cast<uint8_t>(read));
  Put(out, static_cast<int32_t>(read ? 0 : error));
  Put(out, static_cast<uint64_t>(listing.size()));
  for (size_t i = 0; i < listing.size(); ++i) {
    PutText(out, listing.HostName(i));
    PutText(out, listing.DosName(i));
    Put(out, listing.Attribute(i));
    PutDetails(out, listing.Details(i));
  }
}

}  // namespace

std::string EncodeListing(bool read, int error, const DirectoryListing& listing) {
  std::string out;
  // An estimate that spares regrowth: 16 covers the 13-byte head, and an entry without details
  // needs 10 bytes beside its names (two lengths, attribute, flag). The string still grows if
  // details need more.
  out.reserve(16 + listing.AllNames().size() + listing.size() * 16);
  AppendListing(out, read, error, listing);
  return out;
}

std::string EncodeStreamListing(uint32_t stream, std::string_view dir, bool read, int error,
                                const DirectoryListing& listing) {
  std::string out;
  out.reserve(32 + dir.size() + listing.AllNames().size() + listing.size() * 16);
  Put(out, static_cast<uint8_t>(ReaderMessage::Kind::kListing));
  Put(out, stream);
  PutText(out, dir);
  AppendListing(out, read, error, listing);
  return out;
}

std::string EncodeStreamEnd(uint32_t stream) {
  std::string out;
  Put(out, static_cast<uint8_t>(ReaderMessage::Kind::kEnd));
  Put(out, stream);
  return out;
}

std::string EncodeDetailsReply(const std::optional<EntryDetails>& details, uint8_t attribute) {
  std::string out;
  Put(out, static_cast<uint8_t>(ReaderMessage::Kind::kDetails));
  out += EncodeDetails(details, attribute);
  return out;
}

bool DecodeMessage(std::string_view bytes, ReaderMessage& message) {
  uint8_t kind = 0;
  if (!Take(bytes, kind)) return false;
  // Clears what an earlier message left, since each kind sets only its own fields.
  message = ReaderMessage{};
  switch (kind) {
    case static_cast<uint8_t>(ReaderMessage::Kind::kListing):
      message.kind = ReaderMessage::Kind::kListing;
      if (!Take(bytes, message.stream) || !TakeText(bytes, message.dir)) return false;
      // Whatever is left is the body, not checked here: damage in it shows only when the body is
      // decoded.
      message.body = bytes;
      return true;
    case static_cast<uint8_t>(ReaderMessage::Kind::kEnd):
      message.kind = ReaderMessage::Kind::kEnd;
      return Take(bytes, message.stream) && bytes.empty();
    case static_cast<uint8_t>(ReaderMessage::Kind::kDetails):
      message.kind = ReaderMessage::Kind::kDetails;
      message.body = bytes;
      return true;
    default:
      return false;
  }
}

bool DecodeListing(std::string_view bytes, bool& read, int& error, DirectoryListing& out) {
  uint8_t was_read = 0;
  int32_t read_error = 0;
  uint64_t count = 0;
  if (!Take(bytes, was_read) || !Take(bytes, read_error) || !Take(bytes, count)) return false;
  read = was_read != 0;
  error = read ? 0 : read_error;
  // Nothing is reserved by `count`: one larger than the entries present just runs out of bytes and
  // fails, after at most one round per 10 bytes of input.
  for (uint64_t i = 0; i < count; ++i) {
    std::string_view host, dos;
    uint8_t attribute = 0;
    std::optional<EntryDetails> details;
    if (!TakeText(bytes, host) || !TakeText(bytes, dos) || !Take(bytes, attribute) ||
        !TakeDetails(bytes, details)) {
      // Drops the entries added so far, so that a failed decode never hands over part of a
      // directory.
      out.Clear();
      return false;
    }
    out.Add(host, dos, attribute, details);
  }
  if (!bytes.empty()) {
    out.Clear();
    return false;
  }
  // Distinct already: this only notes it.
  out.MakeDosNamesDistinct();
  return true;
}

std::string EncodeDetails(const std::optional<EntryDetails>& details, uint8_t attribute) {
  std::string out;
  Put(out, attribute);
  PutDetails(out, details);
  return out;
}

bool DecodeDetails(std::string_view bytes, std::optional<EntryDetails>& details,
                   uint8_t& attribute) {
  return Take(bytes, attribute) && TakeDetails(bytes, details) && bytes.empty();
}

}  // namespace nameseek
