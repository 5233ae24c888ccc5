/*
 * Has a detached process read one drive's directories and file details, and talks to it over a
 * socket pair. The constructor starts Serve on one end and keeps the other; each read encodes a
 * request, Ask sends it and waits for the one reply, and the caller decodes that. Once an exchange
 * fails the socket is closed for good, so later reads fail at once.
 */
#include "linux_host/files/reader_process.h"

#include <sys/socket.h>

#include <cerrno>
#include <exception>
#include <utility>

#include "linux_host/files/host_directory_source.h"
#include "linux_host/files/listing_wire.h"
#include "linux_host/process/detached_process.h"

namespace nameseek {
namespace {

// The reader's side: answers each request until the run closes the socket.
void Serve(int socket, const ReaderProcess::Drive& drive) {
  HostDirectorySource source;
  source.SetDrive(drive.drive, drive.root);
  source.SetMountPoints(drive.drive, drive.mount_points);
  source.SetMountsThatMayHold(drive.drive, drive.mounts_that_may_hold);
  if (drive.root_fd >= 0) source.SetRootDescriptor(drive.drive, UniqueFd(drive.root_fd));
  std::string bytes;
  ReaderRequest request;
  DirectoryListing listing;
  for (;;) {
    if (ReceiveMessage(socket, -1, nullptr, bytes) != Received::kMessage) return;
    if (!DecodeRequest(bytes, request)) return;
    std::string reply;
    if (request.kind == ReaderRequest::Kind::kDirectory) {
      // The listing is reused from request to request, so the entries of the last directory must
      // go first.
      listing.Clear();
      bool read = false;
      try {
        read = source.ReadDirectory(drive.drive, request.dir, listing);
      } catch (const std::exception&) {
        return;  // the run sees the reader gone: a directory not read
      }
      reply = EncodeListing(read, listing);
    } else {
      uint8_t attribute = request.attribute;
      std::optional<EntryDetails> details;
      try {
        details = source.ReadDetails(drive.drive, request.dir, request.host_name, attribute);
      } catch (const std::exception&) {
        return;
      }
      reply = EncodeDetails(details, attribute);
    }
    if (!SendMessage(socket, reply)) return;
  }
}

}  // namespace

ReaderProcess::ReaderProcess(Drive drive, GiveUp give_up) : give_up_(give_up) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    // Only a shortage of descriptors is thrown; after any other failure socket_ stays empty and
    // each read reports that it failed.
    if (errno == EMFILE || errno == ENFILE) throw DescriptorsExhausted();
    return;
  }
  // Both ends have owners from here on. The reader's end is closed in this process on return, and
  // ours too unless the start succeeded and it moved to socket_.
  UniqueFd ours(ends[0]);
  UniqueFd theirs(ends[1]);
  const int served = theirs.get();
  const int kept[] = {served, drive.root_fd};
  const bool started = StartDetached(kept, [served, &drive] { Serve(served, drive); });
  if (started) socket_ = std::move(ours);
}

ReaderProcess::~ReaderProcess() = default;

bool ReaderProcess::Ask(const std::string& bytes) {
  if (!socket_) return false;
  // give_up_ can end the wait for the reply, while the reader's own wait for requests has no such
  // check.
  if (SendMessage(socket_.get(), bytes) &&
      ReceiveMessage(socket_.get(), -1, give_up_, reply_) == Received::kMessage) {
    return true;
  }
  // Gone, or held while the run is to end: left where it is.
  socket_.Reset();
  return false;
}

bool ReaderProcess::ReadDirectory(std::string_view dir, DirectoryListing& out) {
  ReaderRequest request;
  request.kind = ReaderRequest::Kind::kDirectory;
  request.dir.assign(dir);
  bool read = false;
  // A reply that fails to decode may have filled part of `out`, so it is emptied before the
  // failure is reported.
  if (!Ask(EncodeRequest(request)) || !DecodeListing(reply_, read, out)) {
    out.Clear();
    return false;
  }
  return read;
}

std::optional<EntryDetails> ReaderProcess::ReadDetails(std::string_view dir,
                                                       std::string_view host_name,
                                                       uint8_t& attribute) {
  ReaderRequest request;
  request.kind = ReaderRequest::Kind::kDetails;
  request.dir.assign(dir);
  request.host_name.assign(host_name);
  request.attribute = attribute;
  std::optional<EntryDetails> details;
  // Decoded into a copy: the caller's attribute changes only when a whole reply was understood.
  uint8_t corrected = attribute;
  if (!Ask(EncodeRequest(request)) || !DecodeDetails(reply_, details, corrected)) {
    return std::nullopt;
  }
  attribute = corrected;
  return details;
}

}  // namespace nameseek
