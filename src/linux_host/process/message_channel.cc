#include "linux_host/process/message_channel.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

namespace nameseek {
namespace {

constexpr int64_t kNanosPerMilli = 1'000'000;
// Larger than any listing a directory of the host could give.
constexpr uint64_t kLongestMessage = uint64_t{1} << 34;
// The length that marks a sign of life: no message is so long.
constexpr uint64_t kSignOfLife = ~uint64_t{0};
// What a MessageReader reads at once at the least.
constexpr size_t kReadAtLeast = 256 * 1024;

bool SendAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    // A stream socket may take only part, so the loop goes on from where it stopped. MSG_NOSIGNAL
    // makes a vanished reader an EPIPE error instead of a SIGPIPE.
    const ssize_t sent = send(fd, data, size, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    data += sent;
    size -= static_cast<size_t>(sent);
  }
  return true;
}

// The other side's silence, as long as the run has waited for it since it
// was last heard.
//
// The wait is made of slices of kLookForTheEndEveryMs at most, and a slice
// counts for no more than it was to last. Both clocks a wait could be
// measured on, CLOCK_MONOTONIC and CLOCK_BOOTTIME, run on while the run is
// stopped (Ctrl+Z, SIGSTOP) and it cannot tell when that was, only that a
// slice took longer than it should: the slice in which the run was stopped
// (or not given the processor, or the machine suspended) thus counts as the
// short slice it was meant to be, and the stop itself does not count. The
// other side, in a session of its own, is not stopped with the run: what it
// sent meanwhile waits on the socket, and a wait always reads what is
// there before it counts a slice.
class Silence {
 public:
  explicit Silence(const Patience& patience)
      : limit_ns_(patience.silence == kNoSilenceLimit ? -1 : patience.silence.count()),
        clock_(patience.clock) {}

  // The next slice to wait, in milliseconds.
  int NextSliceMs() const {
    if (limit_ns_ < 0) return kLookForTheEndEveryMs;
    const int64_t left = std::max<int64_t>(limit_ns_ - silent_ns_, 0);
    return static_cast<int>(
        std::min<int64_t>(kLookForTheEndEveryMs, (left + kNanosPerMilli - 1) / kNanosPerMilli));
  }
  int64_t Now() const { return clock_(); }
  // Counts a slice of `slice_ms` begun at `start_ns` in which nothing came.
  void Count(int slice_ms, int64_t start_ns) {
    const int64_t took = std::max<int64_t>(clock_() - start_ns, 0);
    silent_ns_ += std::min<int64_t>(took, slice_ms * kNanosPerMilli);
  }
  // Something came from the other side.
  void Heard() { silent_ns_ = 0; }
  bool TooLong() const { return limit_ns_ >= 0 && silent_ns_ >= limit_ns_; }

 private:
  int64_t limit_ns_;  // -1: none
  NowNanos clock_;
  int64_t silent_ns_ = 0;
};

// Waits until `fd` can be read; the Received it ended with otherwise.
std::optional<Received> AwaitReadable(int fd, Silence& silence, GiveUp give_up) {
  for (;;) {
    if (give_up != nullptr && give_up()) return Received::kGivenUp;
    const int slice = silence.NextSliceMs();
    const int64_t start = silence.Now();
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, slice);
    // What is there is taken, however long the wait for it.
    if (ready > 0) return std::nullopt;
    if (ready < 0 && errno != EINTR) return Received::kBroken;
    silence.Count(slice, start);
    if (silence.TooLong()) return Received::kLate;
  }
}

// Reads up to `size` bytes (at least one) into `data`, taking a descriptor
// that comes with them into `passed`. 0 when the other side has gone.
ssize_t ReadSome(int fd, char* data, size_t size, UniqueFd* passed) {
  iovec part{data, size};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  ssize_t got;
  do {
    // MSG_DONTWAIT keeps the waiting in poll, where the deadline is watched. MSG_CMSG_CLOEXEC sets
    // close-on-exec as the descriptor arrives, leaving no moment at which another thread's fork
    // and exec could inherit it.
    got = recvmsg(fd, &message, MSG_CMSG_CLOEXEC | MSG_DONTWAIT);
  } while (got < 0 && errno == EINTR);
  for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
    if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
    int fd_in;
    std::memcpy(&fd_in, CMSG_DATA(c), sizeof fd_in);
    UniqueFd owned(fd_in);
    // The first descriptor wins: once `passed` holds one, a later one stays with `owned`.
    if (passed != nullptr && !*passed) *passed = std::move(owned);
  }
  return got;
}

// Fills `size` bytes at `data`; the Received it ended with otherwise.
std::optional<Received> ReadFully(int fd, char* data, size_t size, Silence& silence, GiveUp give_up,
                                  UniqueFd* passed) {
  while (size > 0) {
    if (const std::optional<Received> ended = AwaitReadable(fd, silence, give_up)) {
      return ended;
    }
    const ssize_t got = ReadSome(fd, data, size, passed);
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (got <= 0) return Received::kBroken;
    silence.Heard();
    data += got;
    size -= static_cast<size_t>(got);
  }
  return std::nullopt;
}

}  // namespace

bool SendMessage(int fd, std::string_view bytes, int pass) {
  const uint64_t length = bytes.size();
  char header[sizeof length];
  // The length goes in the machine's own byte order, so both ends must share it.
  std::memcpy(header, &length, sizeof length);
  iovec part{header, sizeof header};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
  if (pass >= 0) {
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&message);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(c), &pass, sizeof pass);
  }
  ssize_t sent;
  do {
    sent = sendmsg(fd, &message, MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  if (sent < 0) return false;
  // The descriptor went with the first byte; what is left of the header
  // and the bytes follow plainly.
  return SendAll(fd, header + sent, sizeof header - static_cast<size_t>(sent)) &&
         SendAll(fd, bytes.data(), bytes.size());
}

bool SendSignOfLife(int fd) {
  const uint64_t mark = kSignOfLife;
  char header[sizeof mark];
  std::memcpy(header, &mark, sizeof mark);
  return SendAll(fd, header, sizeof header);
}

void AppendFramed(std::string& out, std::string_view bytes) {
  const uint64_t length = bytes.size();
  out.append(reinterpret_cast<const char*>(&length), sizeof length);
  out.append(bytes);
}

bool SendFramed(int fd, std::string_view framed) {
  return SendAll(fd, framed.data(), framed.size());
}

bool MessageReader::TakeBuffered(std::string& bytes, bool& heard, bool& broken) {
  for (;;) {
    uint64_t length = 0;
    const size_t have = end_ - begin_;
    if (have < sizeof length) return false;
    std::memcpy(&length, buffer_.get() + begin_, sizeof length);
    if (length == kSignOfLife) {
      begin_ += sizeof length;
      heard = true;
      continue;
    }
    if (length > kLongestMessage) {
      broken = true;
      return false;
    }
    if (have - sizeof length < length) return false;
    bytes.assign(buffer_.get() + begin_ + sizeof length, length);
    begin_ += sizeof length + length;
    return true;
  }
}

bool MessageReader::ReadWhatCame(bool& got) {
  got = false;
  // Room for a large read, and for the whole of a message begun.
  size_t wanted = kReadAtLeast;
  uint64_t length = 0;
  if (end_ - begin_ >= sizeof length) {
    std::memcpy(&length, buffer_.get() + begin_, sizeof length);
    if (length <= kLongestMessage) wanted = std::max<size_t>(wanted, sizeof length + length);
  }
  if (begin_ == end_) begin_ = end_ = 0;
  if (capacity_ - begin_ < wanted) {
    const size_t kept = end_ - begin_;
    if (capacity_ < wanted) {
      auto larger = std::make_unique<char[]>(wanted);
      if (kept > 0) std::memcpy(larger.get(), buffer_.get() + begin_, kept);
      buffer_ = std::move(larger);
      capacity_ = wanted;
    } else if (kept > 0) {
      std::memmove(buffer_.get(), buffer_.get() + begin_, kept);
    }
    begin_ = 0;
    end_ = kept;
  }
  ssize_t read;
  do {
    read = recv(fd_, buffer_.get() + end_, capacity_ - end_, MSG_DONTWAIT);
  } while (read < 0 && errno == EINTR);
  if (read < 0) return errno == EAGAIN || errno == EWOULDBLOCK;
  if (read == 0) return false;
  end_ += static_cast<size_t>(read);
  got = true;
  return true;
}

Received MessageReader::Receive(const Patience& patience, std::string& bytes) {
  Silence silence(patience);
  for (;;) {
    bool heard = false;
    bool broken = false;
    if (TakeBuffered(bytes, heard, broken)) return Received::kMessage;
    if (broken) return Received::kBroken;
    if (heard) silence.Heard();
    if (const std::optional<Received> ended = AwaitReadable(fd_, silence, patience.give_up)) {
      return *ended;
    }
    bool got = false;
    if (!ReadWhatCame(got)) return Received::kBroken;
    if (got) silence.Heard();
  }
}

Received MessageReader::TryReceive(std::string& bytes) {
  bool heard = false;
  bool broken = false;
  if (TakeBuffered(bytes, heard, broken)) return Received::kMessage;
  bool got = false;
  if (broken || !ReadWhatCame(got)) return Received::kBroken;
  if (got && TakeBuffered(bytes, heard, broken)) return Received::kMessage;
  return broken ? Received::kBroken : Received::kLate;
}

Received ReceiveMessage(int fd, const Patience& patience, std::string& bytes, UniqueFd* passed) {
  Silence silence(patience);
  uint64_t length = 0;
  do {
    char header[sizeof length];
    if (const std::optional<Received> ended =
            ReadFully(fd, header, sizeof header, silence, patience.give_up, passed)) {
      return *ended;
    }
    std::memcpy(&length, header, sizeof length);
  } while (length == kSignOfLife);
  if (length > kLongestMessage) return Received::kBroken;
  bytes.resize(length);
  if (const std::optional<Received> ended =
          ReadFully(fd, bytes.data(), bytes.size(), silence, patience.give_up, nullptr)) {
    return *ended;
  }
  return Received::kMessage;
}

}  // namespace nameseek
