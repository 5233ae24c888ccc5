// The texts of the banner: the program's name, its author, its version and
// the contact address shown on the banner's second row; and the texts that
// differ from host to host.
#pragma once

#include <string_view>

namespace nameseek {

inline constexpr std::string_view kProgramName = "nameseek";
inline constexpr std::string_view kAuthorName = "Dana R. Holcom";
inline constexpr std::string_view kVersion = "1.3d";

// The texts that are the host's to give, so that they mean something there.
struct HostTexts {
  // Where a user learns more; shown at row 2, column 26 (at most 55
  // characters).
  std::string_view contact_address;
  // What ends the version line: the line end of a command's output there.
  std::string_view version_line_end;
};

// On Linux: the manual; a line feed alone, which scripts read.
inline constexpr HostTexts kLinuxTexts{"see man nameseek", "\n"};
// On Windows: the README that comes with nameseek.exe; CR LF, as every
// line of console text there ends.
inline constexpr HostTexts kWindowsTexts{"see README.txt beside nameseek.exe", "\r\n"};

}  // namespace nameseek
