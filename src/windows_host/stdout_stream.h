// Standard output as the program's output stream on Windows: buffered,
// flushed at the points the host names. On the console the text is
// written as UTF-16 at the console's cursor, through the terminal filter
// (control characters as glyphs, line ends kept), each line as it ends;
// redirected, the stream's bytes (UTF-8, lines ended by CR LF) go out as
// they are. The failure of a write is kept so that the run can end at
// once: a closed pipe quietly, any other error with a message.
#pragma once

#include <windows.h>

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

  // Adds `bytes`, flushing when the buffer is full (or, on the console, at
  // a line end). After a failure every byte is dropped.
  void Write(std::string_view bytes) override;
  void Flush() override;
  // Flushes, giving out a cut UTF-8 sequence that is still held, and gives
  // back the console's output mode.
  void Finish() override;

  Failure failure() const override { return failure_; }
  // Windows' own words for error().
  std::string ErrorText() const override;
  DWORD error() const { return error_; }
  bool to_console() const { return to_console_; }

 private:
  void WriteOut(std::string_view bytes);
  void WriteToConsole(std::string_view text);
  void WriteToFile(std::string_view bytes);
  void Fail(DWORD error);

  HANDLE output_;
  bool open_;
  bool to_console_ = false;
  DWORD start_mode_ = 0;
  std::string buffer_;
  std::wstring wide_;
  TerminalTextFilter filter_;
  Failure failure_ = Failure::kNone;
  DWORD error_ = 0;
};

}  // namespace nameseek
