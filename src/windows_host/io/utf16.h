// Windows names and texts are UTF-16; the program's texts are UTF-8 byte
// strings. These convert between the two so that every name survives the
// round trip: a lone surrogate, which a Windows name may hold, is carried
// in UTF-8 as the three bytes its code would take (as WTF-8 does), and
// those bytes come back as the same surrogate.
#pragma once

#include <string>
#include <string_view>

namespace nameseek {

// The UTF-8 form of `text`.
std::string Utf8Of(std::wstring_view text);
void AppendUtf8Of(std::wstring_view text, std::string& out);

// The UTF-16 form of `text`. A byte that is not part of a UTF-8 sequence
// (or of a surrogate's three bytes) becomes U+FFFD.
std::wstring Utf16Of(std::string_view text);
void AppendUtf16Of(std::string_view text, std::wstring& out);

}  // namespace nameseek
