// Whether a drive's file system has lost its server or its medium for
// good: asked after a question to it failed, to tell a directory that
// cannot be read, or a root that is no longer there, from a file system
// that fails every question (a FUSE server that ended, a network file
// system that lost its link, a disk that failed).
#pragma once

#include <string>

#include "linux_host/files/host_drive.h"

namespace nameseek {

// True for the errors of a file system that has lost its server or its
// medium: ENOTCONN and ECONNABORTED (a FUSE server that ended, or whose
// connection was aborted), EIO, ESTALE, and those of a network gone
// (ECONNRESET, ETIMEDOUT, EHOSTDOWN, EHOSTUNREACH, ENETDOWN, ENETUNREACH).
// Not for a refusal (EACCES) or a name that is missing (ENOENT).
bool IsLostFileSystemError(int error);

// True when the file system that holds the root `root_fd` (or, when it is
// -1, the path `root`) fails a question about itself with such an error.
// It is asked once; it may wait as long as the file system makes it.
bool FileSystemGone(int root_fd, const std::string& root);

// The same for the file system of drive `drive`: asked through the root
// opened when the drives were mapped, else by the root's path.
bool FileSystemGone(const HostDrive& drive);

}  // namespace nameseek
