#include "console/output_stream.h"

#include "code_page/code_page.h"

namespace nameseek {
namespace {

constexpr std::string_view kConsoleDevice = "cons:";
constexpr int kConsoleStream = 1;

// A to Z as a to z; device names are ASCII, and no locale or library is
// needed for them.
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

}  // namespace

OutputStream::OutputStream(Machine& machine) : machine_(machine) {}

void OutputStream::Open(std::string_view device, int number) {
  // Only the console device exists for the program; any other name leaves
  // the stream closed rather than inventing a file.
  if (number == kConsoleStream && SameIgnoringCase(device, kConsoleDevice)) {
    open_ = true;
    column_ = 0;
  }
}

void OutputStream::Write(std::string_view text) {
  if (!open_ || text.empty()) return;
  const std::string_view shown = WithControlsAsShown(text, shown_);
  machine_.DisplayOutput(shown);
  // Counts the bytes as shown: a one-byte control whose glyph takes three bytes adds 3.
  column_ += shown.size();
}

void OutputStream::Write(std::span<const std::string_view> pieces) {
  if (!open_) return;
  joined_.clear();
  for (const std::string_view piece : pieces) joined_.append(piece);
  Write(joined_);
}

void OutputStream::EndLine() {
  if (!open_) return;
  machine_.DisplayOutput("\r\n");
  column_ = 0;
}

void OutputStream::Close() { open_ = false; }

}  // namespace nameseek
