/*
 * Collects output in a fixed buffer and writes it out when the buffer is full, when a flush is
 * asked for or, on a terminal, at a line end. Two states end normal work and are never left: a
 * failure, which frees the buffer, and abandonment, after which bytes are dropped without being an
 * error. Every path therefore looks at the failure before it touches the buffer.
 */
#include "linux_host/stdout_writer.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "linux_host/io/write_all.h"

namespace nameseek {

StdoutWriter::StdoutWriter(int fd, bool to_terminal, std::function<bool()> stop, size_t capacity)
    : fd_(fd),
      to_terminal_(to_terminal),
      stop_(std::move(stop)),
      capacity_(capacity),
      buffer_(std::make_unique<char[]>(capacity)) {}

std::string StdoutWriter::ErrorText() const { return std::strerror(error_); }

void StdoutWriter::Write(std::string_view bytes) {
  // Mostly the bytes go to a file or pipe and fit what is left of the buffer.
  if (!to_terminal_ && failure_ == Failure::kNone && !not_open_ &&
      bytes.size() <= capacity_ - size_) {
    // `size_` never exceeds `capacity_`, so the subtraction above cannot wrap. An empty view may
    // have a null pointer, which memcpy must not be given.
    if (!bytes.empty()) std::memcpy(buffer_.get() + size_, bytes.data(), bytes.size());
    size_ += bytes.size();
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
  // What waits goes out first, which keeps the order. With a capacity of 8 and 5 bytes waiting, 4
  // more cause a flush and are then buffered.
  if (size_ + bytes.size() > capacity_) Flush();
  if (failure_ != Failure::kNone) return;
  if (bytes.size() >= capacity_) {
    // The buffer is empty now: what does not fit it goes out at once.
    if (!abandoned_) WriteOut(bytes);
    return;
  }
  if (!bytes.empty()) std::memcpy(buffer_.get() + size_, bytes.data(), bytes.size());
  size_ += bytes.size();
}

void StdoutWriter::Flush() {
  if (abandoned_) {
    size_ = 0;
    return;
  }
  const size_t done = WriteOut(std::string_view(buffer_.get(), size_));
  // Fail has already emptied and freed the buffer, so the move below must not be reached.
  if (failure_ != Failure::kNone) return;
  if (abandoned_) {
    size_ = 0;
  } else {
    std::memmove(buffer_.get(), buffer_.get() + done, size_ - done);
    size_ -= done;
  }
}

size_t StdoutWriter::WriteOut(std::string_view bytes) {
  if (failure_ != Failure::kNone) return 0;
  // Standard output may have been handed over non-blocking: WriteAll waits
  // until it takes more.
  const WriteOutcome outcome = WriteAll(
      fd_, bytes, [](void* writer) { return static_cast<StdoutWriter*>(writer)->ShouldStop(); },
      this);
  if (outcome.error != 0) Fail(outcome.error);
  return outcome.written;
}

bool StdoutWriter::ShouldStop() {
  // Latched: after the first true `stop_` is not asked again.
  if (abandoned_ || (stop_ && stop_())) abandoned_ = true;
  return abandoned_;
}

void StdoutWriter::Finish() {
  // Takes what the filter still holds back, before the last flush.
  if (failure_ == Failure::kNone && to_terminal_) Append(filter_.Finish());
  Flush();
}

void StdoutWriter::Fail(int error) {
  failure_ = error == EPIPE ? Failure::kClosedPipe : Failure::kError;
  error_ = error;
  size_ = 0;
  buffer_.reset();
}

}  // namespace nameseek
