#include "windows_host/io/utf16.h"

#include <cstdint>

#include "code_page/utf8.h"

namespace nameseek {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

void AppendCode(char32_t ch, std::string& out) { utf8::AppendEncoded(ch, out); }

void AppendUnit(char32_t ch, std::wstring& out) {
  if (ch < 0x10000) {
    out.push_back(static_cast<wchar_t>(ch));
  } else {
    ch -= 0x10000;
    out.push_back(static_cast<wchar_t>(0xD800 + (ch >> 10)));
    out.push_back(static_cast<wchar_t>(0xDC00 + (ch & 0x3FF)));
  }
}

// Decodes the sequence at `pos`, surrogates included (a name Windows
// gave with a lone surrogate comes back as it was); kReplacement for a
// byte that starts none (and `pos` moves past that byte alone).
char32_t DecodeAt(std::string_view text, size_t& pos) {
  char32_t ch = 0;
  if (utf8::DecodeSequence(text, pos, ch, /*surrogates=*/true)) return ch;
  ++pos;
  return kReplacement;
}

}  // namespace

void AppendUtf8Of(std::wstring_view text, std::string& out) {
  out.reserve(out.size() + text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t u = static_cast<uint16_t>(text[i]);
    if (IsHighSurrogate(u) && i + 1 < text.size() &&
        IsLowSurrogate(static_cast<uint16_t>(text[i + 1]))) {
      const char32_t low = static_cast<uint16_t>(text[++i]);
      u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
    }
    AppendCode(u, out);
  }
}

std::string Utf8Of(std::wstring_view text) {
  std::string out;
  AppendUtf8Of(text, out);
  return out;
}

void AppendUtf16Of(std::string_view text, std::wstring& out) {
  out.reserve(out.size() + text.size());
  for (size_t pos = 0; pos < text.size();) AppendUnit(DecodeAt(text, pos), out);
}

std::wstring Utf16Of(std::string_view text) {
  std::wstring out;
  AppendUtf16Of(text, out);
  return out;
}

}  // namespace nameseek
