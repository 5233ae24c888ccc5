// The drive map set by NAMESEEK_DRIVES: which host directory is which drive
// letter, and what kind of drive it is. "C=/srv/dos;D:cdrom=/mnt/disc"
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "linux_host/drives/file_system_kind.h"

namespace nameseek {

// The name of the setting.
inline constexpr const char kDriveMapVariable[] = "NAMESEEK_DRIVES";

// One entry of the map.
struct DriveMapEntry {
  int drive = 0;                  // 1 = A:
  std::string path;               // the directory as given, absolute
  std::optional<DriveKind> kind;  // as declared; nothing: from the file system
  std::string text;               // the entry as written, for messages
};

// Parses the map: entries separated by ";" (one trailing ";" allowed),
// each "L=PATH" or "L:KIND=PATH" with L a drive letter A to Z in either
// case, KIND local, remote or cdrom (either case) and PATH absolute.
// Blanks around the letter and kind are allowed. Throws DriveMapError,
// naming the entry, for an empty map or entry, a bad or repeated letter, a
// missing "=", an unknown kind, or a missing or relative path. Whether the
// paths exist is not looked at here.
std::vector<DriveMapEntry> ParseDriveMap(std::string_view text);

// The message of a DriveMapError about entry `entry`.
std::string DriveMapMessage(std::string_view entry, std::string_view why);

}  // namespace nameseek
