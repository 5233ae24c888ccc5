/*
 * Opens a root path without following links, and tells whether it still leads to the directory
 * surveyed before by comparing the identity read from the new descriptor.
 */
#include "linux_host/files/surveyed_root.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>

namespace nameseek {

std::optional<DirectoryIdentity> IdentityOf(int fd) {
  struct statx st {};
  // With AT_EMPTY_PATH the empty name stands for `fd` itself, which works for an O_PATH descriptor
  // too.
  if (statx(fd, "", AT_EMPTY_PATH | AT_STATX_SYNC_AS_STAT, STATX_INO | STATX_TYPE | STATX_MNT_ID,
            &st) != 0) {
    return std::nullopt;
  }
  if (!S_ISDIR(st.stx_mode)) return std::nullopt;
  DirectoryIdentity identity;
  identity.device = makedev(st.stx_dev_major, st.stx_dev_minor);
  identity.inode = st.stx_ino;
  // The mount id is taken only when the kernel says it filled it in; otherwise the field keeps its
  // default.
  if ((st.stx_mask & STATX_MNT_ID) != 0) identity.mount_id = st.stx_mnt_id;
  return identity;
}

int OpenRootPath(const std::string& path) {
  open_how how{};
  how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
  // A link anywhere in the path fails the open, not only one at its end.
  how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  int fd;
  do {
    fd = static_cast<int>(syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how));
  } while (fd < 0 && (errno == EAGAIN || errno == EINTR));
  if (fd >= 0 || errno != ENOSYS) return fd;
  // A host without openat2: a root that is itself a link is refused.
  return open(path.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

bool StillLeadsTo(const std::string& path, const DirectoryIdentity& surveyed) {
  const UniqueFd now(OpenRootPath(path));
  if (!now) return false;
  const std::optional<DirectoryIdentity> identity = IdentityOf(now.get());
  return identity && *identity == surveyed;
}

}  // namespace nameseek
