// The output stream: stream 1 on the console device "cons:", every byte
// handed to standard output, lines ended by CR LF, no line width. A
// control character in a text (a file name may hold any) is written as
// the screen shows it, so that each line stays one line and no text can
// drive a terminal that the stream is handed on to.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "machine/machine.h"

namespace nameseek {

class OutputStream {
 public:
  explicit OutputStream(Machine& machine);

  // Connects stream `number` to `device` ("cons:", matched without regard
  // to case). Nothing is written. Any other stream number or device name
  // leaves the stream closed. While the stream is not open, writes and line
  // ends take no output.
  void Open(std::string_view device, int number);
  // Hands every byte of `text` to standard output, each control character
  // (codes 0 to 31 and 127, the C1 controls) as the screen shows it (see
  // WithControlsAsShown); an empty text writes nothing.
  void Write(std::string_view text);
  // Hands the bytes of every piece of `pieces`, in order, to standard
  // output at once: what Write of each in turn writes, in one call.
  void Write(std::span<const std::string_view> pieces);
  // Hands CR LF to standard output: the only control characters the stream
  // writes.
  void EndLine();
  // Closes the stream; nothing is written.
  void Close();

  bool is_open() const { return open_; }
  // Bytes written since the last line end.
  uint64_t column() const { return column_; }

 private:
  Machine& machine_;
  bool open_ = false;
  uint64_t column_ = 0;
  // The pieces of a Write of several, put together, and a text with its
  // control characters as glyphs; kept from write to write.
  std::string joined_;
  std::string shown_;
};

}  // namespace nameseek
