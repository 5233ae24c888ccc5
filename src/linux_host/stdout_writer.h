// Standard output as the program's output stream: buffered, flushed at
// the points the host names, with the failure of a write kept so that the
// run can end at once (a closed pipe quietly, any other error with a
// message).
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "host_common/host_stdout.h"
#include "host_common/terminal_text.h"

namespace nameseek {

// A closed pipe is EPIPE; error() gives the errno of any other failure.
class StdoutWriter final : public HostStdout {
 public:
  // Writes to `fd`. When `to_terminal` the bytes pass through the
  // terminal filter (control characters as glyphs, line ends kept), and
  // every line end is flushed at once. `stop` is asked when a signal
  // interrupts a write that cannot go on; true abandons the flush and drops
  // what is unwritten, and every later flush drops its bytes (the run is
  // ending: a reader that has stopped reading must not hold up its end).
  StdoutWriter(int fd, bool to_terminal, std::function<bool()> stop,
               size_t capacity = kDefaultCapacity);

  static constexpr size_t kDefaultCapacity = 64 * 1024;

  void Write(std::string_view bytes) override;
  void Flush() override;
  void Finish() override;
  // Marks standard output as not open: the first write fails with EBADF.
  void MarkNotOpen() { not_open_ = true; }

  Failure failure() const override { return failure_; }
  // strerror's words for error().
  std::string ErrorText() const override;
  int error() const { return error_; }
  // True when the bytes go to a terminal.
  bool to_terminal() const { return to_terminal_; }

 private:
  void Append(std::string_view bytes);
  // Writes `bytes` to the descriptor until done, failed or stopped; how
  // many were written.
  size_t WriteOut(std::string_view bytes);
  void Fail(int error);
  // True once a signal has stopped a flush; from then on nothing blocks.
  bool ShouldStop();

  int fd_;
  bool to_terminal_;
  std::function<bool()> stop_;
  size_t capacity_;
  // capacity_ bytes, the first size_ of them waiting.
  std::unique_ptr<char[]> buffer_;
  size_t size_ = 0;
  TerminalTextFilter filter_;
  bool not_open_ = false;
  bool abandoned_ = false;
  Failure failure_ = Failure::kNone;
  int error_ = 0;
};

}  // namespace nameseek
