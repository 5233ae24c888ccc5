/*
 * Sorts errno values into those of a lost file system and all others, and puts a failed statfs of
 * a drive's root, by descriptor or by path, to that test.
 */
#include "linux_host/files/file_system_gone.h"

#include <sys/vfs.h>

#include <cerrno>

namespace nameseek {

bool IsLostFileSystemError(int error) {
  switch (error) {
    case ENOTCONN:
    case ECONNABORTED:
    case ECONNRESET:
    case EIO:
    case ETIMEDOUT:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ENETDOWN:
    case ENETUNREACH:
    case ESTALE:
      return true;
    default:
      return false;
  }
}

bool FileSystemGone(int root_fd, const std::string& root) {
  struct statfs facts;
  const int asked = root_fd >= 0 ? fstatfs(root_fd, &facts) : statfs(root.c_str(), &facts);
  // errno is read only after a failure, since a successful call may leave an older value there.
  return asked != 0 && IsLostFileSystemError(errno);
}

bool FileSystemGone(const HostDrive& drive) {
  return FileSystemGone(drive.root_fd ? drive.root_fd->get() : -1, drive.root);
}

}  // namespace nameseek
