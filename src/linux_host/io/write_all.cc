#include "linux_host/io/write_all.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace nameseek {
namespace {

// Waits until `fd` takes bytes again; false when it never will (it has hung
// up, or is not open).
bool WaitUntilWritable(int fd) {
  pollfd p{fd, POLLOUT, 0};
  if (poll(&p, 1, -1) < 0) return errno == EINTR;  // interrupted: the write is made again
  return (p.revents & POLLOUT) != 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL)) == 0;
}

}  // namespace

WriteOutcome WriteAll(int fd, std::string_view bytes, StopWriting stop, void* context) {
  WriteOutcome outcome;
  while (outcome.written < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + outcome.written, bytes.size() - outcome.written);
    if (n > 0) {
      outcome.written += static_cast<size_t>(n);
      continue;
    }
    const int error = n == 0 ? EIO : errno;
    const bool must_wait = error == EAGAIN || error == EWOULDBLOCK;
    if (error != EINTR && !must_wait) {
      outcome.error = error;
      break;
    }
    if (stop != nullptr && stop(context)) break;
    if (must_wait && !WaitUntilWritable(fd)) {
      outcome.error = EIO;
      break;
    }
  }
  return outcome;
}

}  // namespace nameseek
