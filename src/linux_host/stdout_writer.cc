#include "linux_host/stdout_writer.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace nameseek {

StdoutWriter::StdoutWriter(int fd, bool to_terminal, std::function<bool()> stop, size_t capacity)
    : fd_(fd), to_terminal_(to_terminal), stop_(std::move(stop)), capacity_(capacity) {
  buffer_.reserve(capacity_);
}

void StdoutWriter::Write(std::string_view bytes) {
  // Mostly the bytes go to a file or pipe and fit what is left of the buffer.
  if (!to_terminal_ && failure_ == Failure::kNone && !not_open_ && buffer_.size() <= capacity_ &&
      bytes.size() <= capacity_ - buffer_.size()) {
    buffer_.append(bytes);
    return;
  }
  if (failure_ != Failure::kNone || bytes.empty()) return;
  if (not_open_) return Fail(EBADF);
  if (to_terminal_) {
    Append(filter_.Filter(bytes));
    if (bytes.ends_with("\r\n")) Flush();
  } else {
    Append(bytes);
  }
}

void StdoutWriter::Append(std::string_view bytes) {
  if (buffer_.size() + bytes.size() > capacity_) Flush();
  if (failure_ != Failure::kNone) return;
  if (bytes.size() >= capacity_) {
    buffer_.append(bytes);
    Flush();
    return;
  }
  buffer_.append(bytes);
}

void StdoutWriter::Flush() {
  if (abandoned_) {
    buffer_.clear();
    return;
  }
  size_t done = 0;
  while (done < buffer_.size() && failure_ == Failure::kNone) {
    const ssize_t n = write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n >= 0) {
      done += static_cast<size_t>(n);
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      // Standard output was handed over non-blocking: wait until it takes more.
      pollfd p{fd_, POLLOUT, 0};
      if (poll(&p, 1, -1) < 0 && errno == EINTR && ShouldStop()) break;
    } else if (errno == EINTR) {
      if (ShouldStop()) break;
    } else {
      Fail(errno);
    }
  }
  if (failure_ != Failure::kNone) return;
  if (abandoned_) {
    buffer_.clear();
  } else {
    buffer_.erase(0, done);
  }
}

bool StdoutWriter::ShouldStop() {
  if (abandoned_ || (stop_ && stop_())) abandoned_ = true;
  return abandoned_;
}

void StdoutWriter::Finish() {
  if (failure_ == Failure::kNone && to_terminal_) Append(filter_.Finish());
  Flush();
}

void StdoutWriter::Fail(int error) {
  failure_ = error == EPIPE ? Failure::kClosedPipe : Failure::kError;
  error_ = error;
  buffer_.clear();
  buffer_.shrink_to_fit();
}

}  // namespace nameseek
