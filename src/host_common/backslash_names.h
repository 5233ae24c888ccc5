// Host names that hold "\": DOS takes "\" for the separator of a path, so
// such a name is shown with a stand-in in its DOS name, and every DOS path
// names one entry.
#pragma once

#include <string>
#include <string_view>

namespace nameseek {

// What a "\" in a host name becomes in its DOS name: U+FF3C FULLWIDTH
// REVERSE SOLIDUS, which looks the same and is seldom in a name of its own.
inline constexpr std::string_view kBackslashStandIn = "\xEF\xBC\xBC";

inline bool HoldsBackslash(std::string_view name) {
  return name.find('\\') != std::string_view::npos;
}

// Sets `dos_name` to host name `name` upper-cased, each "\" shown as
// kBackslashStandIn.
void DosNameShowingBackslash(std::string_view name, std::string& dos_name);

}  // namespace nameseek
