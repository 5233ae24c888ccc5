// Names for the cases of a parameterised test, made from the case's own
// text, so that a case is listed by what it tries and not as the bytes of
// its parameter.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace nameseek::testing_support {

// `text` as a test name: letters and digits as they are, a blank as "_",
// the punctuation of paths and patterns as a word ("C:\*.*" is
// "CColonBackslashStarDotStar"), any other byte as "x" and its two hex
// digits; "Empty" for the empty text.
inline std::string CaseName(std::string_view text) {
  if (text.empty()) return "Empty";
  std::string name;
  for (const char ch : text) {
    const unsigned char byte = static_cast<unsigned char>(ch);
    if ((byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
        (byte >= 'a' && byte <= 'z')) {
      name += ch;
      continue;
    }
    switch (ch) {
      case ' ':
        name += "_";
        break;
      case ':':
        name += "Colon";
        break;
      case '\\':
        name += "Backslash";
        break;
      case '*':
        name += "Star";
        break;
      case '?':
        name += "Query";
        break;
      case '.':
        name += "Dot";
        break;
      case '\t':
        name += "Tab";
        break;
      case '\r':
        name += "Return";
        break;
      case '\x1b':
        name += "Escape";
        break;
      default: {
        char hex[4];
        std::snprintf(hex, sizeof hex, "x%02X", byte);
        name += hex;
      }
    }
  }
  return name;
}

// `n` as a part of a test name: "Minus" before a negative number.
inline std::string NumberName(long long n) {
  return n < 0 ? "Minus" + std::to_string(-n) : std::to_string(n);
}

}  // namespace nameseek::testing_support
