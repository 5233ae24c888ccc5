// Texts: UTF-8 byte strings in the host's code page, compared byte by byte;
// the shared upper-casing rule (code_page/code_page.h) and the blank rules.
#pragma once

#include <string>
#include <string_view>

#include "code_page/code_page.h"

namespace nameseek {

// The only blank: the space character (code 32). A tab is ordinary text.
inline constexpr char kBlank = ' ';

// `text` without the blanks at its start and at its end.
std::string_view TrimBlanks(std::string_view text);

}  // namespace nameseek
