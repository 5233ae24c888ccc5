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

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Decodes the sequence at `pos`, surrogates included; kReplacement for a
// byte that starts none (and `pos` moves past that byte alone).
char32_t DecodeAt(std::string_view text, size_t& pos) {
  const auto b0 = static_cast<unsigned char>(text[pos]);
  size_t length = 0;
  char32_t ch = 0;
  char32_t least = 0;
  if (b0 < 0x80) {
    ++pos;
    return b0;
  } else if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2, ch = b0 & 0x1F, least = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3, ch = b0 & 0x0F, least = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4, ch = b0 & 0x07, least = 0x10000;
  }
  if (length == 0 || pos + length > text.size()) {
    ++pos;
    return kReplacement;
  }
  for (size_t i = 1; i < length; ++i) {
    const auto b = static_cast<unsigned char>(text[pos + i]);
    if (!IsContinuation(b)) {
      ++pos;
      return kReplacement;
    }
    ch = (ch << 6) | (b & 0x3F);
  }
  if (ch < least || ch > 0x10FFFF) {
    ++pos;
    return kReplacement;
  }
  pos += length;
  return ch;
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
