// Texts: UTF-8 byte strings in the host's code page, compared byte by byte;
// the shared upper-casing rule and the blank rules.
#pragma once

#include <string>
#include <string_view>

namespace nameseek {

// The only blank: the space character (code 32). A tab is ordinary text.
inline constexpr char kBlank = ' ';

// Upper-cases by the shared rule: a to z, and the seven letters
// ü é ä å ç ö ñ to Ü É Ä Å Ç Ö Ñ. Every other character, and every byte that
// is not part of valid UTF-8, is left as it is.
std::string UpperCase(std::string_view text);
void UpperCaseInPlace(std::string& text);

// `text` without the blanks at its start and at its end.
std::string_view TrimBlanks(std::string_view text);

}  // namespace nameseek
