// Standard output as a host writes the program's output stream, whatever
// the system beneath it: buffered, flushed at the points the host names,
// with the failure of a write kept so that the run can end at once (a
// closed pipe quietly, any other error with a message).
#pragma once

#include <string>
#include <string_view>

namespace nameseek {

class HostStdout {
 public:
  // How a write to standard output failed.
  enum class Failure {
    kNone,
    kClosedPipe,  // the reader is gone
    kError,       // any other error; ErrorText() says which
  };

  virtual ~HostStdout() = default;

  // Adds `bytes`, flushing when the buffer is full. After a failure every
  // byte is dropped.
  virtual void Write(std::string_view bytes) = 0;
  // Writes out what is buffered.
  virtual void Flush() = 0;
  // Flushes, giving out a cut UTF-8 sequence that is still held.
  virtual void Finish() = 0;

  virtual Failure failure() const = 0;
  // The system's own words for the error of a kError failure.
  virtual std::string ErrorText() const = 0;
};

}  // namespace nameseek
