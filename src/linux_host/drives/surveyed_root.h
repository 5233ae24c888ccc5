// A drive's root, opened once when the drive map is made: the walk starts
// from that descriptor, never from the root's path again, so that a root
// swapped for a link or another directory afterwards (while the CD-ROM
// question waits, say) can lead the walk into no other tree. When the
// walk begins, the path must still lead, without a link, to that very
// directory on that very mount; a root that no longer does (swapped, or
// its file system unmounted meanwhile) is a drive that cannot be accessed.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

#include "linux_host/io/unique_fd.h"

namespace nameseek {

// Which directory on which mount a descriptor or path is.
struct DirectoryIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  uint64_t mount_id = 0;  // 0 where the host does not say
  bool operator==(const DirectoryIdentity&) const = default;
};

// The identity of the directory open at `fd`; nothing when it cannot be
// told.
std::optional<DirectoryIdentity> IdentityOf(int fd);

// Opens directory `path` (absolute, with no links on the way) as the root
// of a drive: O_PATH, every link refused. -1 and errno on failure.
int OpenRootPath(const std::string& path);

// True when `path`, itself no link, still leads to the directory of
// identity `surveyed`. Asks the file systems on the way; needs no
// descriptor.
bool StillLeadsTo(const std::string& path, const DirectoryIdentity& surveyed);

}  // namespace nameseek
