// Standard output as the program's output stream on Windows: buffered,
// flushed at the points the host names. On the console the text is
// written as UTF-16 at the console's cursor, through the terminal filter
// (control characters as glyphs, line ends kept), each line as it ends;
// redirected, the stream's bytes (UTF-8, lines ended by CR LF) go out as
// they are, whole lines at a time: a run that a break ends, even while
// held on a full pipe, ends the stream on a whole line. The failure of a
// write is kept so that the run can end at once: a closed pipe quietly,
// any other error with a message.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "host_common/host_stdout.h"
#include "host_common/terminal_text.h"

namespace nameseek {

// error() gives the Windows error code of a failure other than a closed
// pipe.
class StdoutStream final : public HostStdout {
 public:
  // Writes to `output` (null or invalid: standard output is not open, and
  // the first write fails).
  explicit StdoutStream(HANDLE output);
  ~StdoutStream() override;
  StdoutStream(const StdoutStream&) = delete;
  StdoutStream& operator=(const StdoutStream&) = delete;

  static constexpr size_t kCapacity = 64 * 1024;
  // A pipe takes a write of at most this many bytes whole or not at all
  // (PIPE_BUF where Wine writes to a Unix pipe): the stream gives a pipe
  // whole lines in pieces no longer, so that a run ended while the pipe
  // is full has given it whole lines only.
  static constexpr size_t kPipePiece = 4096;

  // Adds `bytes`, flushing when the buffer is full (or, on the console, at
  // a line end). After a failure every byte is dropped.
  void Write(std::string_view bytes) override;
  // Writes out the whole lines buffered: redirected, a line not yet ended
  // waits for its end (or for Finish).
  void Flush() override;
  // Flushes everything, giving out a cut UTF-8 sequence that is still
  // held, and gives back the console's output mode.
  void Finish() override;
  // The run ends on a break: the line not yet ended is dropped, and every
  // byte written from now on; the whole lines buffered still go out.
  void DropUnendedLine();

  // Odd while a write to the output is under way; each write adds two.
  // Read on any thread: a break's handler tells from it that the run is
  // held in a write (a pipe that nobody reads).
  uint32_t writes() const { return writes_.load(); }

  Failure failure() const override { return failure_; }
  // Windows' own words for error().
  std::string ErrorText() const override;
  DWORD error() const { return error_; }
  bool to_console() const { return to_console_; }

 private:
  // Writes out the first `size` bytes of the buffer and keeps the rest.
  void FlushFirst(size_t size);
  void WriteOut(std::string_view bytes);
  void WriteToConsole(std::string_view text);
  void WriteToFile(std::string_view bytes);
  // One WriteFile of `bytes` to its end; false when it failed.
  bool WriteAllOf(std::string_view bytes);
  void Fail(DWORD error);

  HANDLE output_;
  bool open_;
  bool to_console_ = false;
  bool to_pipe_ = false;
  bool dropping_ = false;  // the run ends on a break
  std::atomic<uint32_t> writes_{0};
  DWORD start_mode_ = 0;
  std::string buffer_;
  std::wstring wide_;
  TerminalTextFilter filter_;
  Failure failure_ = Failure::kNone;
  DWORD error_ = 0;
};

}  // namespace nameseek
