#include "linux_host/process/reader_process.h"

#include <sys/socket.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string_view>
#include <utility>

#include "host_common/details_the_walk_asks.h"
#include "linux_host/files/linux_directory_source.h"
#include "linux_host/io/monotonic_clock.h"
#include "linux_host/process/detached_process.h"
#include "linux_host/process/listing_wire.h"

namespace nameseek {
namespace {

// How long at most a reader between requests is waited for to end once
// its socket is closed: it has only to see the end and exit.
constexpr std::chrono::milliseconds kReaderEnds{500};

// Adds to `listing` of directory `dir` the details of the files the walk
// will ask about (nearly: the "~N" of names that upper-case alike aside).
// A file missed here is asked for later.
void AddDetailsOfHits(LinuxDirectorySource& source, const ReaderProcess::Drive& drive,
                      std::string_view dir, DirectoryListing& listing) {
  const std::string dos_dir = DosDirectoryPathOf(drive.drive, dir);
  DetailsTheWalkAsks asks;
  asks.ForDirectory(drive.search_text, dos_dir);
  for (size_t i = 0; i < listing.size(); ++i) {
    if (listing.Details(i) || !asks.AsksFor(listing.Attribute(i), listing.DosName(i))) continue;
    uint8_t attribute = listing.Attribute(i);
    const std::optional<EntryDetails> details =
        source.ReadDetails(drive.drive, dir, listing.HostName(i), attribute);
    // What is no longer a regular file is left for the walk to ask about.
    if (details && attribute == listing.Attribute(i)) listing.SetDetails(i, *details);
  }
}

// True when the drive's file system has lost its server for good: a FUSE
// file system whose server ended (or whose connection was aborted) fails
// every question at once, so what is not yet read never will be, and a
// directory it failed to read is no empty directory. Asked only after a
// failed read.
bool FileSystemGone(const ReaderProcess::Drive& drive) {
  struct statfs facts;
  const int asked =
      drive.root_fd >= 0 ? fstatfs(drive.root_fd, &facts) : statfs(drive.root.c_str(), &facts);
  return asked != 0 && (errno == ENOTCONN || errno == ECONNABORTED);
}

// The reader's signs of life to the run while it works on a request: one
// once a question to its file system has returned, on whichever thread
// asked it (the reader's own or a read-ahead worker's), unless one was sent
// (or the request came) less than kReaderSignsOfLifeEvery before. Between
// requests the run waits for nothing: no sign is sent.
class SignsOfLife {
 public:
  explicit SignsOfLife(int socket) : socket_(socket) {}

  // A request came: the run knows the reader answers.
  void Heard() {
    last_ns_ = MonotonicNanos();
    working_ = true;
  }
  // Sends the reply to the request; false when the run has gone.
  bool Reply(std::string_view bytes) {
    const std::lock_guard<std::mutex> lock(sending_);
    working_ = false;
    return SendMessage(socket_, bytes);
  }
  // A question to the file system returned.
  void Answered() {
    if (!working_) return;
    const int64_t now = MonotonicNanos();
    int64_t last = last_ns_.load();
    if (now - last < kEveryNs || !last_ns_.compare_exchange_strong(last, now)) return;
    const std::lock_guard<std::mutex> lock(sending_);
    // A sign that follows a reply is passed over with the next. One that
    // cannot be sent means the run has gone (ended, or left this reader):
    // the rest of the request is for no one, and the reader ends now, on
    // whichever thread saw it, instead of asking its file system on.
    if (working_ && !SendSignOfLife(socket_)) _exit(0);
  }

 private:
  static constexpr int64_t kEveryNs =
      std::chrono::duration_cast<std::chrono::nanoseconds>(kReaderSignsOfLifeEvery).count();
  int socket_;
  std::atomic<int64_t> last_ns_{0};
  std::atomic<bool> working_{false};
  std::mutex sending_;  // one message at a time on the socket
};

// The reader's side: answers each request until the run closes the socket.
void Serve(int socket, const ReaderProcess::Drive& drive) {
  SignsOfLife signs(socket);
  LinuxDirectorySource source;
  source.NoteEachAnswer([&signs] { signs.Answered(); });
  source.SetDrive(drive.drive, drive.root);
  source.SetMountPoints(drive.drive, drive.mount_points);
  source.SetMountsThatMayHold(drive.drive, drive.mounts_that_may_hold);
  if (drive.root_fd >= 0) source.SetRootDescriptor(drive.drive, UniqueFd(drive.root_fd));
  // The reader reads ahead of the walk as the run does on a local drive,
  // the hits' details with their listings.
  source.SetReadAheadThreads(drive.threads.threads, drive.threads.more_when_slow);
  source.ReadDetailsAheadFor(drive.search_text);
  std::string bytes;
  ReaderRequest request;
  DirectoryListing listing;
  for (;;) {
    if (ReceiveMessage(socket, Patience{}, bytes) != Received::kMessage) return;
    if (!DecodeRequest(bytes, request)) return;
    signs.Heard();
    std::string reply;
    if (request.kind == ReaderRequest::Kind::kDirectory) {
      listing.Clear();
      bool read = false;
      try {
        read = source.ReadDirectory(drive.drive, request.dir, listing);
        if (read && !drive.search_text.empty()) {
          AddDetailsOfHits(source, drive, request.dir, listing);
        }
      } catch (const std::exception&) {
        return;  // the run sees the reader gone: a directory not read
      }
      // The run sees the reader gone, and the drive's list short.
      if (!read && FileSystemGone(drive)) return;
      reply = EncodeListing(read, listing);
    } else {
      uint8_t attribute = request.attribute;
      std::optional<EntryDetails> details;
      try {
        details = source.ReadDetails(drive.drive, request.dir, request.host_name, attribute);
      } catch (const std::exception&) {
        return;
      }
      if (!details && FileSystemGone(drive)) return;
      reply = EncodeDetails(details, attribute);
    }
    if (!signs.Reply(reply)) return;
  }
}

}  // namespace

ReaderProcess::ReaderProcess(Drive drive, GiveUp give_up) : give_up_(give_up) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    if (errno == EMFILE || errno == ENFILE) throw DescriptorsExhausted();
    went_ = true;
    start_error_ = errno;
    return;
  }
  UniqueFd ours(ends[0]);
  UniqueFd theirs(ends[1]);
  const int served = theirs.get();
  const int kept[] = {served, drive.root_fd};
  const bool started = StartDetached(
      kept, [served, &drive] { Serve(served, drive); }, &pid_);
  if (started) {
    socket_ = std::move(ours);
  } else {
    went_ = true;
    start_error_ = errno;
  }
}

ReaderProcess::~ReaderProcess() {
  // A reader left (gone, silent, or held as the run ends) is never waited
  // for.
  if (!socket_) return;
  socket_.Reset();
  ReapDoneDetached(pid_, kReaderEnds);
}

bool ReaderProcess::Ask(const std::string& bytes) {
  if (!socket_) return false;
  const Received received =
      SendMessage(socket_.get(), bytes)
          ? ReceiveMessage(socket_.get(), Patience{kReaderSilence, give_up_}, reply_)
          : Received::kBroken;
  if (received == Received::kMessage) return true;
  // Gone, silent too long, or held while the run is to end: left where it
  // is.
  if (received != Received::kGivenUp) went_ = true;
  silent_ = received == Received::kLate;
  socket_.Reset();
  return false;
}

bool ReaderProcess::ReadDirectory(std::string_view dir, DirectoryListing& out) {
  ReaderRequest request;
  request.kind = ReaderRequest::Kind::kDirectory;
  request.dir.assign(dir);
  bool read = false;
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
  uint8_t corrected = attribute;
  if (!Ask(EncodeRequest(request)) || !DecodeDetails(reply_, details, corrected)) {
    return std::nullopt;
  }
  attribute = corrected;
  return details;
}

}  // namespace nameseek
