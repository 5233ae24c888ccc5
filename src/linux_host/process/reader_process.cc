#include "linux_host/process/reader_process.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "host_common/details_the_walk_asks.h"
#include "host_common/read_ahead.h"
#include "linux_host/files/file_system_gone.h"
#include "linux_host/files/linux_directory_source.h"
#include "linux_host/files/listing_reader.h"
#include "linux_host/io/monotonic_clock.h"
#include "linux_host/process/detached_process.h"
#include "linux_host/process/listing_wire.h"

namespace nameseek {
namespace {

// How long at most a reader between requests is waited for to end once
// its socket is closed: it has only to see the end and exit.
constexpr std::chrono::milliseconds kReaderEnds{500};
// The same for one that may be reading on (its stream not ended): it sees
// the end once its question returns, or is held.
constexpr std::chrono::milliseconds kReaderEndsReadingOn{50};

// Adds to `listing` of directory `dir` the details of the files the walk
// will ask about (nearly: the "~N" of names that upper-case alike aside).
// A file missed here is asked for later.
void AddDetailsOfHits(LinuxDirectorySource& source, int drive, const std::string& search_text,
                      std::string_view dir, DirectoryListing& listing) {
  const std::string dos_dir = DosDirectoryPathOf(drive, dir);
  DetailsTheWalkAsks asks;
  asks.ForDirectory(search_text, dos_dir);
  for (size_t i = 0; i < listing.size(); ++i) {
    if (listing.Details(i) || !asks.AsksFor(listing.Attribute(i), listing.DosName(i))) continue;
    uint8_t attribute = listing.Attribute(i);
    const std::optional<EntryDetails> details =
        source.ReadDetails(drive, dir, listing.HostName(i), attribute);
    // What is no longer a regular file is left for the walk to ask about.
    if (details && attribute == listing.Attribute(i)) listing.SetDetails(i, *details);
  }
}

// The reader's messages to the run, and its signs of life.
//
// The messages are sent by a thread of their own: what is posted while it
// writes, or within kLinger after, goes in its next write, so that the
// listings cross in batches, no thread is woken for each, and none waits
// for the reader's next question to its file system. (Without a thread to
// be had, each is sent at once by the thread that posts it.)
//
// While the reader works for the run (a request in hand, or listings the
// walk has room for), a sign of life goes once a question to its file
// system has returned, on whichever thread asked it (the reader's own or a
// read-ahead worker's), unless a message or sign was sent less than
// kReaderSignsOfLifeEvery before. While the reader waits for the run, the
// run waits for nothing: no sign is sent.
class Outbox {
 public:
  explicit Outbox(int socket) : socket_(socket) {}

  // Starts the thread that sends; the reader ends (_exit) with it running.
  void StartSending() {
    try {
      std::thread([this] { SendPosted(); }).detach();
      threaded_ = true;
    } catch (const std::system_error&) {
      threaded_ = false;  // each message is sent as it is posted
    }
  }

  // Whether the reader works for the run now.
  void Working(bool working) {
    last_ns_ = MonotonicNanos();
    working_ = working;
  }

  // Sends message `bytes` to the run (or has it sent): at once when it is
  // `urgent` (the run waits for it alone) or the first after a pause, else
  // within kLinger, with those posted meanwhile.
  void Post(std::string_view bytes, bool urgent = false) {
    if (!threaded_) {
      const std::lock_guard<std::mutex> lock(sending_);
      one_.clear();
      AppendFramed(one_, bytes);
      if (!SendFramed(socket_, one_)) RunGone();
      last_ns_ = MonotonicNanos();
      return;
    }
    const std::lock_guard<std::mutex> lock(queue_lock_);
    AppendFramed(queue_, bytes);
    ++queued_;
    urgent_ = urgent_ || urgent;
    if (state_ == State::kIdle || (state_ == State::kLingering && (urgent_ || queued_ == kBatch))) {
      posted_.notify_one();
    }
  }

  // A question to the file system returned.
  void Answered() {
    if (!working_) return;
    const int64_t now = MonotonicNanos();
    int64_t last = last_ns_.load();
    if (now - last < kEveryNs || !last_ns_.compare_exchange_strong(last, now)) return;
    // A message being sent tells the run as much.
    const std::unique_lock<std::mutex> lock(sending_, std::try_to_lock);
    if (lock.owns_lock() && working_ && !SendSignOfLife(socket_)) RunGone();
  }

 private:
  // How long at most a posted message waits for others to go with it, and
  // how many go at once without waiting longer.
  static constexpr std::chrono::milliseconds kLinger{1};
  static constexpr size_t kBatch = 16;
  static constexpr int64_t kEveryNs =
      std::chrono::duration_cast<std::chrono::nanoseconds>(kReaderSignsOfLifeEvery).count();

  // A message or sign that cannot be sent means the run has gone (ended,
  // or left this reader): the rest of the work is for no one, and the
  // reader ends now, on whichever thread saw it, instead of asking its file
  // system on.
  [[noreturn]] static void RunGone() { _exit(0); }

  void SendPosted() {
    std::string sending;
    std::unique_lock<std::mutex> lock(queue_lock_);
    bool sent_one = false;
    for (;;) {
      if (sent_one) {
        // A stream's next messages follow soon: they wait a little to go
        // in one write, and the poster wakes no thread for each.
        state_ = State::kLingering;
        posted_.wait_for(lock, kLinger, [this] { return urgent_ || queued_ >= kBatch; });
      }
      if (queue_.empty()) {
        state_ = State::kIdle;
        posted_.wait(lock, [this] { return !queue_.empty(); });
      }
      state_ = State::kSending;
      sending.swap(queue_);
      queued_ = 0;
      urgent_ = false;
      lock.unlock();
      {
        const std::lock_guard<std::mutex> sending_lock(sending_);
        if (!SendFramed(socket_, sending)) RunGone();
        last_ns_ = MonotonicNanos();
      }
      sending.clear();
      sent_one = true;
      lock.lock();
    }
  }

  int socket_;
  bool threaded_ = false;
  std::atomic<int64_t> last_ns_{0};
  std::atomic<bool> working_{false};
  std::mutex sending_;  // one write at a time on the socket
  std::string one_;     // without the thread: the message being sent
  // What is posted and not yet taken by the sending thread.
  std::mutex queue_lock_;
  std::condition_variable posted_;
  std::string queue_;
  size_t queued_ = 0;    // messages in queue_
  bool urgent_ = false;  // one of them is awaited at once
  enum class State { kSending, kLingering, kIdle };
  State state_ = State::kSending;
};

// The directories the walk reads next, as the reader expects them: the
// walk's order is depth first, each directory's subdirectories that it
// enters in their listing's order.
class WalkOrder {
 public:
  void Clear() { levels_.clear(); }
  // Directory `dir` was listed as `listing`: its subdirectories come next.
  void Listed(std::string_view dir, const DirectoryListing& listing) {
    Level level;
    for (size_t i = 0; i < listing.size(); ++i) {
      if (!WalkEnters(listing.Attribute(i))) continue;
      std::string path(dir);
      if (!path.empty()) path.push_back('/');
      path.append(listing.HostName(i));
      level.dirs.push_back(std::move(path));
    }
    if (!level.dirs.empty()) levels_.push_back(std::move(level));
  }
  // The next directory, if the reader knows one.
  bool Next(std::string& dir) {
    if (!Known()) return false;
    Level& level = levels_.back();
    dir = std::move(level.dirs[level.next++]);
    return true;
  }
  // Whether the reader knows a next directory (the levels gone through
  // are let go).
  bool Known() {
    while (!levels_.empty() && levels_.back().next == levels_.back().dirs.size()) {
      levels_.pop_back();
    }
    return !levels_.empty();
  }

 private:
  struct Level {
    std::vector<std::string> dirs;
    size_t next = 0;
  };
  std::vector<Level> levels_;
};

// The reader's side: streams the listings the walk reads next, as many as
// it has room for, and answers each request, until the run closes the
// socket.
void Answer(int socket, const HostDrive& drive, const ReaderProcess::Reading& reading,
            Outbox& out) {
  LinuxDirectorySource source;
  source.NoteEachAnswer([&out] { out.Answered(); });
  source.SetDrive(drive);
  // FUSE takes as many pages for each read of a directory as the reader's
  // buffer holds, and gives them back after it: the small buffer of the
  // read-ahead's threads costs an eighth of that for each directory, and
  // more reads only for a large one (with one thread, 12 % of the time).
  source.SetReadBufferBytes(ListingReader::kSmallReadBufferBytes);
  // The reader reads ahead of the walk as the run does on a local drive,
  // the hits' details with their listings.
  source.SetReadAheadThreads(reading.threads.threads, reading.threads.more_when_slow);
  source.ReadDetailsAheadFor(reading.search_text);
  out.StartSending();
  MessageReader requests(socket);
  std::string bytes;
  ReaderRequest request;
  DirectoryListing listing;
  WalkOrder order;
  uint32_t stream = 0;
  bool streaming = false;
  size_t room = 0;  // listings of the stream the walk has room for
  // Sends the listing of `dir` in the stream; false when the reader is to
  // end.
  const auto send_listing = [&](const std::string& dir, bool urgent) {
    listing.Clear();
    bool read = false;
    int error = 0;
    try {
      errno = 0;
      read = source.ReadDirectory(drive.number, dir, listing);
      error = read ? 0 : errno;
      if (read && !reading.search_text.empty()) {
        AddDetailsOfHits(source, drive.number, reading.search_text, dir, listing);
      }
    } catch (const std::exception&) {
      return false;  // the run sees the reader gone: a directory not read
    }
    // A directory that a file system which lost its server or medium
    // failed to read is no empty one, and nothing later can be read: the
    // reader ends, and the run says that the drive's list is short.
    if (!read && FileSystemGone(drive)) return false;
    if (read) order.Listed(dir, listing);
    --room;
    out.Post(EncodeStreamListing(stream, dir, read, error, listing), urgent);
    return true;
  };
  std::string next;
  for (;;) {
    if (streaming && room > 0 && !order.Known()) {
      // Nothing more is known of the walk's order: the stream ends.
      streaming = false;
      out.Post(EncodeStreamEnd(stream));
    }
    Received received;
    if (streaming && room > 0) {
      // A request that has come goes first; else the stream goes on.
      received = requests.TryReceive(bytes);
      if (received == Received::kLate) {
        order.Next(next);
        if (!send_listing(next, /*urgent=*/false)) return;
        continue;
      }
    } else {
      out.Working(false);
      received = requests.Receive(Patience{}, bytes);
    }
    if (received != Received::kMessage || !DecodeRequest(bytes, request)) return;
    out.Working(true);
    switch (request.kind) {
      case ReaderRequest::Kind::kDirectory:
        stream = request.stream;
        streaming = true;
        room = std::max<size_t>(request.count, 1);
        order.Clear();
        if (!send_listing(request.dir, /*urgent=*/true)) return;
        break;
      case ReaderRequest::Kind::kMore:
        // Room for a stream that has ended (or been left) is for nothing.
        if (request.stream == stream) room += request.count;
        break;
      case ReaderRequest::Kind::kDetails: {
        uint8_t attribute = request.attribute;
        std::optional<EntryDetails> details;
        try {
          details = source.ReadDetails(drive.number, request.dir, request.host_name, attribute);
        } catch (const std::exception&) {
          return;
        }
        if (!details && FileSystemGone(drive)) return;
        out.Post(EncodeDetailsReply(details, attribute), /*urgent=*/true);
        break;
      }
    }
  }
}

// The reader's process: it ends once it has answered, its outbox as it
// is (its thread may still be sending: nothing is left to run down).
[[noreturn]] void Serve(int socket, const HostDrive& drive, const ReaderProcess::Reading& reading) {
  Outbox out(socket);
  Answer(socket, drive, reading, out);
  _exit(0);
}

}  // namespace

ReaderProcess::ReaderProcess(const HostDrive& drive, Reading reading, GiveUp give_up)
    : give_up_(give_up) {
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
  const int kept[] = {served, drive.root_fd ? drive.root_fd->get() : -1};
  const bool started = StartDetached(
      kept, [served, &drive, &reading] { Serve(served, drive, reading); }, &pid_);
  if (started) {
    socket_ = std::move(ours);
    messages_ = MessageReader(socket_.get());
  } else {
    went_ = true;
    start_error_ = errno;
  }
}

ReaderProcess::~ReaderProcess() {
  // A reader left (gone, silent, or held as the run ends) is never waited
  // for.
  if (!socket_) return;
  // What has come already tells whether the reader has ended its stream.
  while (stream_open_ && socket_) {
    const Received received = messages_.TryReceive(reply_);
    if (received != Received::kMessage) break;
    ReaderMessage message;
    if (DecodeMessage(reply_, message) && message.kind == ReaderMessage::Kind::kEnd &&
        message.stream == stream_) {
      stream_open_ = false;
    }
  }
  const bool idle = !stream_open_;
  socket_.Reset();
  ReapDoneDetached(pid_, idle ? kReaderEnds : kReaderEndsReadingOn);
}

bool ReaderProcess::Send(const std::string& bytes) {
  if (!socket_) return false;
  if (SendMessage(socket_.get(), bytes)) return true;
  Leave(Received::kBroken);
  return false;
}

void ReaderProcess::Leave(Received received) {
  // Gone, silent too long, held while the run is to end, or what is no
  // message: left where it is.
  if (received != Received::kGivenUp) went_ = true;
  silent_ = received == Received::kLate;
  socket_.Reset();
  Drop();
}

bool ReaderProcess::Receive() {
  if (!socket_) return false;
  const Received received = messages_.Receive(Patience{kReaderSilence, give_up_}, reply_);
  ReaderMessage message;
  if (received != Received::kMessage || !DecodeMessage(reply_, message)) {
    Leave(received == Received::kMessage ? Received::kBroken : received);
    return false;
  }
  last_kind_ = message.kind;
  switch (message.kind) {
    case ReaderMessage::Kind::kListing:
      if (message.stream != stream_) break;  // of a stream the walk has left
      if (coming_ > 0) --coming_;
      ahead_bytes_ += reply_.size();
      {
        Come come;
        come.dir.assign(message.dir);
        come.body_at = static_cast<size_t>(message.body.data() - reply_.data());
        come.message = std::move(reply_);
        ahead_.push_back(std::move(come));
      }
      break;
    case ReaderMessage::Kind::kEnd:
      if (message.stream != stream_) break;
      coming_ = 0;
      stream_open_ = false;
      break;
    case ReaderMessage::Kind::kDetails:
      break;
  }
  return true;
}

void ReaderProcess::Drop() {
  ahead_.clear();
  ahead_bytes_ = 0;
  coming_ = 0;
  stream_open_ = false;
}

bool ReaderProcess::TakeAhead(std::string_view dir, bool& read, int& error, DirectoryListing& out) {
  for (size_t i = 0; i < ahead_.size(); ++i) {
    if (ahead_[i].dir != dir) continue;
    for (size_t passed = 0; passed <= i; ++passed) {
      if (passed == i) {
        const Come& come = ahead_.front();
        if (!DecodeListing(std::string_view(come.message).substr(come.body_at), read, error, out)) {
          out.Clear();
          read = false;
          Leave(Received::kBroken);
          return true;
        }
      }
      ahead_bytes_ -= ahead_.front().message.size();
      ahead_.pop_front();
    }
    AskForMore();
    return true;
  }
  return false;
}

void ReaderProcess::AskForMore() {
  const size_t held = ahead_.size() + coming_;
  if (!socket_ || !stream_open_ || held > kStreamRoom / 2 || ahead_bytes_ > kStreamBytes) return;
  ReaderRequest request;
  request.kind = ReaderRequest::Kind::kMore;
  request.stream = stream_;
  request.count = static_cast<uint32_t>(kStreamRoom - held);
  if (Send(EncodeRequest(request))) coming_ += request.count;
}

bool ReaderProcess::ReadDirectory(std::string_view dir, DirectoryListing& out) {
  bool read = false;
  int error = 0;
  const auto taken = [&] {
    errno = error;  // the read's, for a directory not read
    return read;
  };
  // Come already, or the next of the stream to come.
  for (;;) {
    if (TakeAhead(dir, read, error, out)) return taken();
    if (!ahead_.empty() || !stream_open_ || coming_ == 0) break;
    if (!Receive()) {
      out.Clear();
      return false;
    }
  }
  // Elsewhere than the reader expected the walk: a stream from there.
  Drop();
  ReaderRequest request;
  request.kind = ReaderRequest::Kind::kDirectory;
  request.dir.assign(dir);
  request.stream = ++stream_;
  request.count = static_cast<uint32_t>(kStreamRoom);
  if (!Send(EncodeRequest(request))) {
    out.Clear();
    return false;
  }
  coming_ = kStreamRoom;
  stream_open_ = true;
  while (ahead_.empty() && stream_open_) {
    if (!Receive()) {
      out.Clear();
      return false;
    }
  }
  if (TakeAhead(dir, read, error, out)) return taken();
  // A stream begins with the directory asked for: this is no reader.
  Leave(Received::kBroken);
  out.Clear();
  return false;
}

std::optional<EntryDetails> ReaderProcess::ReadDetails(std::string_view dir,
                                                       std::string_view host_name,
                                                       uint8_t& attribute) {
  ReaderRequest request;
  request.kind = ReaderRequest::Kind::kDetails;
  request.dir.assign(dir);
  request.host_name.assign(host_name);
  request.attribute = attribute;
  if (!Send(EncodeRequest(request))) return std::nullopt;
  // The stream's listings that come meanwhile are kept.
  do {
    if (!Receive()) return std::nullopt;
  } while (last_kind_ != ReaderMessage::Kind::kDetails);
  ReaderMessage message;
  std::optional<EntryDetails> details;
  uint8_t corrected = attribute;
  if (!DecodeMessage(reply_, message) || !DecodeDetails(message.body, details, corrected)) {
    return std::nullopt;
  }
  attribute = corrected;
  return details;
}

}  // namespace nameseek
