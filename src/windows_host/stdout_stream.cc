/*
 * Buffers the program's output and sends it to a console or to a file or pipe, as the constructor
 * finds. Write fills buffer_, Flush passes it to WriteOut, and that picks the matching write loop.
 * The first failure is kept by Fail and stops later output. Finish must run while the handle is
 * still open; the destructor calls it, but the handle itself is not closed here.
 */
#include "windows_host/stdout_stream.h"

#include <algorithm>
#include <cwctype>

#include "windows_host/io/utf16.h"

namespace nameseek {
namespace {

// WriteConsoleW takes at most this many characters a call on older
// consoles.
constexpr size_t kConsoleChunk = 8 * 1024;
constexpr DWORD kLineEndsAtTheEdge = ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT;

bool IsOpen(HANDLE output) { return output != nullptr && output != INVALID_HANDLE_VALUE; }

// Windows' own words for `error`, without the line end it ends them with.
std::string MessageOf(DWORD error) {
  wchar_t* text = nullptr;
  // With ALLOCATE_BUFFER Windows allocates the text and stores its address through the cast
  // pointer, so it has to be freed with LocalFree.
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring words = n > 0 ? std::wstring(text, n) : std::wstring();
  if (text != nullptr) LocalFree(text);
  while (!words.empty() && (std::iswspace(words.back()) || words.back() == L'.')) words.pop_back();
  if (words.empty()) return "error " + std::to_string(error);
  return Utf8Of(words);
}

}  // namespace

StdoutStream::StdoutStream(HANDLE output) : output_(output), open_(IsOpen(output)) {
  // Other character devices, such as NUL, pass the first test but have no console mode. The call
  // also saves the mode that Finish puts back.
  if (open_ && GetFileType(output_) == FILE_TYPE_CHAR && GetConsoleMode(output_, &start_mode_)) {
    to_console_ = true;
    // Carriage return and line feed must end the line.
    SetConsoleMode(output_, start_mode_ | kLineEndsAtTheEdge);
  }
  buffer_.reserve(kCapacity);
}

StdoutStream::~StdoutStream() { Finish(); }

std::string StdoutStream::ErrorText() const { return MessageOf(error_); }

void StdoutStream::Write(std::string_view bytes) {
  if (failure_ != Failure::kNone || bytes.empty()) return;
  if (!open_) return Fail(ERROR_INVALID_HANDLE);
  if (!to_console_) {
    // What is held goes out first, which keeps the order: with 60000 bytes held, 6000 more would
    // make 66000, above 65536. A block of kCapacity or more then skips the buffer.
    if (buffer_.size() + bytes.size() > kCapacity) Flush();
    if (bytes.size() >= kCapacity) return WriteOut(bytes);
    buffer_.append(bytes);
    return;
  }
  const std::string visible = filter_.Filter(bytes);
  if (buffer_.size() + visible.size() > kCapacity) Flush();
  buffer_.append(visible);
  if (bytes.ends_with("\r\n")) Flush();
}

void StdoutStream::Flush() {
  if (buffer_.empty()) return;
  if (failure_ == Failure::kNone) WriteOut(buffer_);
  buffer_.clear();
}

void StdoutStream::Finish() {
  // The filter's held bytes must join the buffer before the flush, and the flush must come before
  // the old mode returns. Clearing to_console_ makes a second call, as from the destructor,
  // harmless.
  if (failure_ == Failure::kNone && to_console_) buffer_.append(filter_.Finish());
  Flush();
  if (to_console_) {
    SetConsoleMode(output_, start_mode_);
    to_console_ = false;
  }
}

void StdoutStream::WriteOut(std::string_view bytes) {
  if (to_console_) {
    WriteToConsole(bytes);
  } else {
    WriteToFile(bytes);
  }
}

void StdoutStream::WriteToConsole(std::string_view text) {
  wide_.clear();
  AppendUtf16Of(text, wide_);
  for (size_t done = 0; done < wide_.size() && failure_ == Failure::kNone;) {
    const auto n = static_cast<DWORD>(std::min(wide_.size() - done, kConsoleChunk));
    DWORD written = 0;
    // A call may take fewer units than asked, so the loop goes on from `written`; zero would
    // repeat forever and counts as a failure.
    if (!WriteConsoleW(output_, wide_.data() + done, n, &written, nullptr) || written == 0) {
      Fail(GetLastError());
      return;
    }
    done += written;
  }
}

void StdoutStream::WriteToFile(std::string_view bytes) {
  for (size_t done = 0; done < bytes.size() && failure_ == Failure::kNone;) {
    // The cap keeps the length within a DWORD.
    const auto n = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
    DWORD written = 0;
    if (!WriteFile(output_, bytes.data() + done, n, &written, nullptr)) {
      Fail(GetLastError());
      return;
    }
    if (written == 0) return Fail(ERROR_WRITE_FAULT);
    done += written;
  }
}

void StdoutStream::Fail(DWORD error) {
  const bool reader_gone =
      error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA || error == ERROR_PIPE_NOT_CONNECTED;
  failure_ = reader_gone ? Failure::kClosedPipe : Failure::kError;
  error_ = error;
  // The view being written may point into buffer_, so the write loops return right after Fail.
  buffer_.clear();
}

}  // namespace nameseek
