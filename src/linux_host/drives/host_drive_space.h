// The size and free space of a host file system, as statvfs tells them, for
// the DOS free-space calls (host_common/drive_geometry.h).
#pragma once

#include <optional>
#include <string>

#include "host_common/drive_geometry.h"

namespace nameseek {

// The size of the file system that holds `path`; nothing when statvfs
// fails.
std::optional<FileSystemSize> FileSystemSizeOf(const std::string& path);

}  // namespace nameseek
