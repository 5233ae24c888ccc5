/*
 * Collects output bytes in one buffer and delivers them to a console, a pipe or a file. Each
 * delivery goes through WriteOut, which picks the path by what the constructor learned about the
 * handle. Buffered bytes leave by FlushFirst, while a large redirected write may go straight out
 * once the buffer is empty. The first failed write is latched by Fail, and Write then ignores what
 * follows. The handle is borrowed: it must stay open until Finish, which the destructor also
 * calls, has run.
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
  // With ALLOCATE_BUFFER the call stores a pointer to memory of its own in `text`, hence the cast
  // of its address and the LocalFree below. IGNORE_INSERTS is needed because no arguments are
  // passed for placeholders in the message.
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring words = n > 0 ? std::wstring(text, n) : std::wstring();
  if (text != nullptr) LocalFree(text);
  while (!words.empty() && (std::iswspace(words.back()) || words.back() == L'.')) words.pop_back();
  if (words.empty()) return "error " + std::to_string(error);
  return Utf8Of(words);
}

// Where the bytes of `buffer` up to its last line end end: 0 when it holds
// no line end.
size_t WholeLinesOf(std::string_view buffer) {
  const size_t last = buffer.rfind('\n');
  // "ab\r\ncd" gives 4: the line feed is at 3, and the size includes it.
  return last == std::string_view::npos ? 0 : last + 1;
}

}  // namespace

StdoutStream::StdoutStream(HANDLE output) : output_(output), open_(IsOpen(output)) {
  const DWORD type = open_ ? GetFileType(output_) : FILE_TYPE_UNKNOWN;
  // The NUL device is a character device too; GetConsoleMode fails on it, so it takes the file
  // path. On a console the call also saves the mode that Finish gives back.
  if (type == FILE_TYPE_CHAR && GetConsoleMode(output_, &start_mode_)) {
    to_console_ = true;
    // Carriage return and line feed must end the line.
    SetConsoleMode(output_, start_mode_ | kLineEndsAtTheEdge);
  }
  to_pipe_ = type == FILE_TYPE_PIPE;
  buffer_.reserve(kCapacity);
}

StdoutStream::~StdoutStream() { Finish(); }

std::string StdoutStream::ErrorText() const { return MessageOf(error_); }

void StdoutStream::Write(std::string_view bytes) {
  if (failure_ != Failure::kNone || dropping_ || bytes.empty()) return;
  if (!open_) return Fail(ERROR_INVALID_HANDLE);
  if (!to_console_) {
    // Whole lines go first; an unended line may still leave too little room, so the size is
    // checked again. With 65000 bytes and no line end, a write of 1000 sends the 65000 and buffers
    // the 1000.
    if (buffer_.size() + bytes.size() > kCapacity) Flush();
    if (buffer_.size() + bytes.size() > kCapacity) {
      // No line end for a whole buffer: what there is goes out as it is.
      FlushFirst(buffer_.size());
      // The buffer has just been emptied, so writing past it keeps the order.
      if (bytes.size() >= kCapacity) return WriteOut(bytes);
    }
    buffer_.append(bytes);
    return;
  }
  const std::string visible = filter_.Filter(bytes);
  // The size that counts is the filtered one, as a glyph can take more bytes than the control it
  // stands for.
  if (buffer_.size() + visible.size() > kCapacity) FlushFirst(buffer_.size());
  buffer_.append(visible);
  if (bytes.ends_with("\r\n")) Flush();
}

void StdoutStream::Flush() { FlushFirst(to_console_ ? buffer_.size() : WholeLinesOf(buffer_)); }

void StdoutStream::FlushFirst(size_t size) {
  if (size == 0) return;
  if (failure_ == Failure::kNone) WriteOut(std::string_view(buffer_).substr(0, size));
  if (failure_ == Failure::kNone) {
    buffer_.erase(0, size);
  } else {
    // Write may have appended bytes after its own flush failed; they are dropped here.
    buffer_.clear();
  }
}

void StdoutStream::Finish() {
  // What the filter still holds must join the buffer before the last flush, and the mode is given
  // back only after that flush.
  if (failure_ == Failure::kNone && to_console_ && !dropping_) buffer_.append(filter_.Finish());
  FlushFirst(buffer_.size());
  if (to_console_) {
    SetConsoleMode(output_, start_mode_);
    to_console_ = false;
  }
}

void StdoutStream::DropUnendedLine() {
  buffer_.resize(WholeLinesOf(buffer_));
  // This also keeps Finish from adding the bytes that the filter holds.
  dropping_ = true;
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
    // Nothing written counts as a failure, or the loop would never advance.
    if (!WriteConsoleW(output_, wide_.data() + done, n, &written, nullptr) || written == 0) {
      Fail(GetLastError());
      return;
    }
    done += written;
  }
}

void StdoutStream::WriteToFile(std::string_view bytes) {
  if (!to_pipe_) {
    WriteAllOf(bytes);
    return;
  }
  while (!bytes.empty()) {
    // Whole lines of at most a piece, or a piece of a line longer.
    size_t n = std::min(bytes.size(), kPipePiece);
    // Only a piece with more behind it is cut back to a line end. Of 5000 bytes whose last line
    // end within the first 4096 is at 4000, pieces of 4000 and 1000 go out; with no line end
    // there, 4096 and 904.
    if (n < bytes.size()) {
      const size_t lines = WholeLinesOf(bytes.substr(0, n));
      if (lines > 0) n = lines;
    }
    if (!WriteAllOf(bytes.substr(0, n))) return;
    bytes.remove_prefix(n);
  }
}

bool StdoutStream::WriteAllOf(std::string_view bytes) {
  for (size_t done = 0; done < bytes.size();) {
    // WriteFile takes a 32-bit length; the cap keeps the cast from cutting a larger size.
    const auto n = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
    DWORD written = 0;
    writes_.fetch_add(1);
    const BOOL ok = WriteFile(output_, bytes.data() + done, n, &written, nullptr);
    // The error is read before anything else can replace it, and the count is made even again
    // before either failure returns.
    const DWORD error = ok ? 0 : GetLastError();
    writes_.fetch_add(1);
    if (!ok) {
      Fail(error);
      return false;
    }
    if (written == 0) {
      Fail(ERROR_WRITE_FAULT);
      return false;
    }
    done += written;
  }
  return true;
}

void StdoutStream::Fail(DWORD error) {
  const bool reader_gone =
      error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA || error == ERROR_PIPE_NOT_CONNECTED;
  failure_ = reader_gone ? Failure::kClosedPipe : Failure::kError;
  error_ = error;
  // The bytes being written may be a view into this buffer, so callers must return without
  // touching them again.
  buffer_.clear();
}

}  // namespace nameseek
