// The mount table of the Linux host (/proc/self/mountinfo): which file
// systems are mounted where, and which of them are drives when no drive
// map is set.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "linux_host/drives/file_system_kind.h"

namespace nameseek {

// One line of the mount table.
struct Mount {
  uint32_t id = 0;  // the mount's id, and the id of the mount it is on
  uint32_t parent_id = 0;
  uint32_t major = 0;  // the file system's device number
  uint32_t minor = 0;
  std::string root;         // the directory of the file system mounted here
  std::string mount_point;  // where it is mounted (escapes decoded)
  std::string type;         // file system type, "ext4", "fuse.sshfs", ...
  std::string source;       // the mounted device or share (escapes decoded)
};

// Parses mountinfo text, one mount a line, in table order. Lines that do
// not have the mountinfo form are passed over.
std::vector<Mount> ParseMountInfo(std::string_view text);

// The mount table of this process; empty when it cannot be read.
std::vector<Mount> ReadMountTable();

// The mount that holds absolute path `path` (which has no "." or ".."
// parts and no symbolic links): of the mounts in reach (not out of sight
// under a later mount), the one with the longest mount point that is a
// prefix of it. Null when there is none.
const Mount* MountHolding(const std::vector<Mount>& mounts, std::string_view path);

// A drive taken from the mount table.
struct MountedDrive {
  std::string path;
  DriveKind kind = DriveKind::kLocal;
  // The directories below `path` (names joined by "/") whose files another
  // drive shows: the drive's walk takes each for an empty directory, as it
  // does a mount point, so that those files are under the other drive
  // alone (the root a bind of a part of a file system that is also mounted
  // whole: the whole one leaves the root's part to C:).
  std::vector<std::string> shown_by_another;
};

// Tells whether a path is a directory (a test can stand in for the host).
using IsDirectoryFunction = std::function<bool(const std::string& path)>;

// True when `path` is a directory on the host, or when the host cannot
// tell (a mount that is not readable is still a drive: an empty one).
// Asks the file system: a caller that cannot wait for ever asks it with a
// deadline (see linux_host/process/answer_within.h).
bool IsDirectoryOrUnknown(const std::string& path);

// IsDirectoryOrUnknown asked with the deadline: a file system that does
// not answer in time is taken for a directory too.
bool MayBeDirectory(const std::string& path);

// The drives of the mount table, C: first: the root file system, then the
// other mounts that hold a user's files in table order: disk, network and
// disc file systems and FUSE file systems that store files. Left out:
// pseudo and memory file systems, packed images, mounts of a single file,
// mounts out of reach under a later mount, and a mount whose files another
// of these shows already (a bind mount of a directory of a drive, a second
// mount of the same file system): each file is under one drive. A mount
// whose part another drive shows but covers in places (a mount made on the
// source of a bind after the bind) is a drive, and the other drive leaves
// that part to it; so does a drive that shows C:'s part (see
// MountedDrive::shown_by_another). At most 24
// (C: to Z:). Only a mount of a part of a file system (which may be a
// single file) is looked at, through `is_directory`; nothing else is
// touched.
std::vector<MountedDrive> MountedDrives(const std::vector<Mount>& mounts,
                                        const IsDirectoryFunction& is_directory = MayBeDirectory);

// The mount points in reach (not out of sight under a later mount) of the
// file systems whose type `type_matches`, but the one holding `except`.
std::vector<std::string> MountPointsOfType(const std::vector<Mount>& mounts,
                                           bool (*type_matches)(std::string_view type),
                                           std::string_view except);

// The mount points strictly below directory `root` (an absolute path that
// is not itself out of reach), as paths below it: names joined by "/".
std::vector<std::string> MountPointsBelow(const std::vector<Mount>& mounts, std::string_view root);

}  // namespace nameseek
