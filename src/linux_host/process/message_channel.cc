/*
 * Sends and receives messages framed as an eight-byte length followed by the bytes, with an
 * optional descriptor attached to the length. Sending blocks until all is handed to the socket.
 * Receiving alternates between a bounded poll, which watches the deadline and the give-up
 * function, and a read that does not block, so that neither a slow nor a silent sender can hold it
 * past them. The deadline is a moment, not a duration, so one limit covers the length and the
 * bytes together.
 */
#include "linux_host/process/message_channel.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "linux_host/io/monotonic_clock.h"

namespace nameseek {
namespace {

constexpr int64_t kNanosPerMilli = 1'000'000;
// Larger than any listing a directory of the host could give.
constexpr uint64_t kLongestMessage = uint64_t{1} << 34;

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

// Waits until `fd` can be read; the Received it ended with otherwise.
std::optional<Received> AwaitReadable(int fd, int64_t deadline_ns, GiveUp give_up) {
  for (;;) {
    // Asked before the deadline is looked at: when both hold, the wait ends as kGivenUp. It is
    // also asked before the first poll, so a run already ending does not wait at all.
    if (give_up != nullptr && give_up()) return Received::kGivenUp;
    int slice = kLookForTheEndEveryMs;
    if (deadline_ns >= 0) {
      const int64_t left = deadline_ns - MonotonicNanos();
      if (left <= 0) return Received::kLate;
      // Rounded up to whole milliseconds: 30,000,001 ns left gives 31 ms. Rounding down would turn
      // the last part of a millisecond into polls of 0 that spin. With 120 ms left the slice stays
      // at 50.
      slice =
          static_cast<int>(std::min<int64_t>(slice, (left + kNanosPerMilli - 1) / kNanosPerMilli));
    }
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, slice);
    if (ready < 0 && errno != EINTR) return Received::kBroken;
    // A hang-up or an error on the socket also counts as ready; the read that follows tells which
    // it is.
    if (ready > 0) return std::nullopt;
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
std::optional<Received> ReadFully(int fd, char* data, size_t size, int64_t deadline_ns,
                                  GiveUp give_up, UniqueFd* passed) {
  while (size > 0) {
    if (const std::optional<Received> ended = AwaitReadable(fd, deadline_ns, give_up)) {
      return ended;
    }
    const ssize_t got = ReadSome(fd, data, size, passed);
    // Readiness was reported but nothing could be read: back to waiting, under the same deadline.
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    // End of file is kBroken too, even between two messages, since the caller is owed a whole one.
    if (got <= 0) return Received::kBroken;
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

Received ReceiveMessage(int fd, int64_t deadline_ns, GiveUp give_up, std::string& bytes,
                        UniqueFd* passed) {
  uint64_t length = 0;
  char header[sizeof length];
  if (const std::optional<Received> ended =
          ReadFully(fd, header, sizeof header, deadline_ns, give_up, passed)) {
    return *ended;
  }
  std::memcpy(&length, header, sizeof length);
  // Checked before the resize, so that a senseless length does not become a huge allocation.
  if (length > kLongestMessage) return Received::kBroken;
  bytes.resize(length);
  // No descriptor is expected here, as it travels with the header. For an empty message this
  // returns at once without waiting. If it ends early, `bytes` has its full size but not its full
  // content.
  if (const std::optional<Received> ended =
          ReadFully(fd, bytes.data(), bytes.size(), deadline_ns, give_up, nullptr)) {
    return *ended;
  }
  return Received::kMessage;
}

}  // namespace nameseek
