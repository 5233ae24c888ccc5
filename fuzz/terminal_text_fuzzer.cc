// Fuzzes the terminal output filter: a text cut into pieces of any size
// must reach the terminal as valid UTF-8 holding no ESC, no other C0 or C1
// control and no bidirectional control, except the CR LF that ends a
// piece and the line feed that is a piece alone; and how the text is cut
// must not change what is shown.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "code_page/code_page.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input.h"
#include "host_common/terminal_text.h"
#include "machine/cell.h"

namespace nameseek {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

// The line end that a piece closes with, as the filter keeps it; empty
// for none.
std::string_view LineEndOf(std::string_view piece) {
  if (piece.ends_with(kLineEnd)) return kLineEnd;
  if (piece == "\n") return piece;
  return {};
}

bool ActsOnTerminal(char32_t ch) {
  return ch < 0x20 || ch == 0x7F || (ch >= 0x80 && ch <= 0x9F) || (ch >= 0x202A && ch <= 0x202E) ||
         (ch >= 0x2066 && ch <= 0x2069);
}

// What one piece gave: safe to show, its line end aside.
void CheckShown(std::string_view shown, std::string_view line_end) {
  if (!line_end.empty() && shown.ends_with(line_end)) shown.remove_suffix(line_end.size());
  for (size_t pos = 0; pos < shown.size();) {
    const char32_t ch = DecodeCharacter(shown, pos);
    FUZZ_CHECK(!(ch >= kRawByte && ch <= kRawByte + 0xFF), "the terminal gets valid UTF-8");
    FUZZ_CHECK(!ActsOnTerminal(ch), "no control character reaches the terminal");
  }
}

}  // namespace
}  // namespace nameseek

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using nameseek::kLineEnd;
  nameseek::fuzz::FuzzInput in(data, size);
  nameseek::TerminalTextFilter filter;
  std::string whole;
  std::string shown;
  bool cut_at_line_end = false;
  std::string_view piece;
  while (!in.empty()) {
    piece = in.Text();
    whole += piece;
    const std::string out = filter.Filter(piece);
    const std::string_view line_end = nameseek::LineEndOf(piece);
    nameseek::CheckShown(out, line_end);
    if (!line_end.empty() && !in.empty()) cut_at_line_end = true;
    shown += out;
  }
  const std::string rest = filter.Finish();
  nameseek::CheckShown(rest, {});
  shown += rest;

  // Only a line end that closes a piece is kept as such; otherwise the
  // pieces show what the whole text shows.
  if (whole.ends_with(kLineEnd) && !piece.ends_with(kLineEnd)) cut_at_line_end = true;
  if (piece == "\n") cut_at_line_end = true;
  if (!cut_at_line_end) {
    nameseek::TerminalTextFilter at_once;
    const std::string expected = at_once.Filter(whole) + at_once.Finish();
    FUZZ_CHECK(shown == expected, "cutting a text into pieces does not change what is shown");
  }
  return 0;
}
