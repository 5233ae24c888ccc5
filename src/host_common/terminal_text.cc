#include "host_common/terminal_text.h"

#include "code_page/code_page.h"
#include "code_page/utf8.h"
#include "machine/cell.h"

namespace nameseek {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kLinuxLineEnd = "\n";

// How many bytes at the end of `text` start a UTF-8 sequence that the
// text cuts short.
size_t CutSequenceLength(std::string_view text) {
  const size_t lookback = std::min<size_t>(text.size(), 3);
  for (size_t n = 1; n <= lookback; ++n) {
    const auto b = static_cast<unsigned char>(text[text.size() - n]);
    if (utf8::IsContinuation(b)) continue;
    return utf8::ClaimedLength(b) > n ? n : 0;
  }
  return 0;
}

void AppendVisible(std::string& out, std::string_view text) {
  for (size_t pos = 0; pos < text.size();) {
    AppendUtf8(out, VisibleGlyph(DecodeCharacter(text, pos)));
  }
}

}  // namespace

bool IsTerminalControl(char32_t ch) {
  return (ch >= 0x80 && ch <= 0x9F) || (ch >= 0x202A && ch <= 0x202E) ||
         (ch >= 0x2066 && ch <= 0x2069);
}

char32_t VisibleGlyph(char32_t ch) {
  if (IsTerminalControl(ch)) return kControlMark;
  return GlyphOf(ch);
}

std::string TerminalTextFilter::Filter(std::string_view piece) {
  std::string text = std::move(held_);
  held_.clear();
  text.append(piece);
  std::string_view body = text;
  // A piece that is one line feed alone is the Linux line end of the
  // version line; no name is ever a piece of its own.
  const std::string_view line_end = piece.ends_with(kLineEnd) ? kLineEnd
                                    : piece == kLinuxLineEnd  ? kLinuxLineEnd
                                                              : std::string_view();
  const bool ends_line = !line_end.empty();
  if (ends_line) {
    body.remove_suffix(line_end.size());
  } else {
    const size_t cut = CutSequenceLength(body);
    held_.assign(body.substr(body.size() - cut));
    body.remove_suffix(cut);
  }
  std::string out;
  out.reserve(body.size() + 8);
  AppendVisible(out, body);
  if (ends_line) out.append(line_end);
  return out;
}

std::string TerminalTextFilter::Finish() {
  std::string out;
  AppendVisible(out, held_);
  held_.clear();
  return out;
}

}  // namespace nameseek
