// One drive of the Linux host as its directories are read: the host
// directory it is, what below and beside it the walk never enters or
// looks at, and its root as opened when the drives were mapped. Made once,
// when the drives are mapped, and passed whole to what reads the drive,
// in the run's process or in a reader process of its own.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "linux_host/io/unique_fd.h"

namespace nameseek {

struct HostDrive {
  HostDrive() = default;
  // Host directory `host_root` as drive `drive`, with nothing passed over.
  HostDrive(int drive, std::string host_root) : number(drive), root(std::move(host_root)) {}

  int number = 0;    // 1 = A:
  std::string root;  // the host directory, absolute
  // Below the root (names joined by "/"): the mount points, and the parts
  // whose files another drive shows; each is an empty directory to the
  // walk. Known from the mount table, never looked at: a file system that
  // no longer answers would never return.
  std::vector<std::string> mount_points;
  // The mount points (absolute) of the file systems elsewhere that may
  // hold a caller for ever: a link whose text leads onto one is passed
  // over, never looked at.
  std::vector<std::string> mounts_that_may_hold;
  // The root as opened when the drives were mapped (O_PATH), one
  // descriptor however many hold the drive; null: opened by its path.
  std::shared_ptr<const UniqueFd> root_fd;
};

}  // namespace nameseek
