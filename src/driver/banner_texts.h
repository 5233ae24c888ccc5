// The texts of the banner: the program's name, its author, its version and
// the contact address shown on the banner's second row.
#pragma once

#include <string_view>

namespace nameseek {

inline constexpr std::string_view kProgramName = "nameseek";
inline constexpr std::string_view kAuthorName = "Dana R. Holcom";
inline constexpr std::string_view kVersion = "1.3d";
// Where a user learns more; shown at row 2, column 26.
inline constexpr std::string_view kContactAddress = "see man nameseek";

}  // namespace nameseek
