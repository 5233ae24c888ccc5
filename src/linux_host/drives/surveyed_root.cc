#include "linux_host/drives/surveyed_root.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>

namespace nameseek {
namespace {

// How often a look short of memory is made again before the answer is
// taken as it stands.
constexpr int kMemoryTries = 3;

}  // namespace

std::optional<DirectoryIdentity> IdentityOf(int fd) {
  struct statx st {};
  if (statx(fd, "", AT_EMPTY_PATH | AT_STATX_SYNC_AS_STAT, STATX_INO | STATX_TYPE | STATX_MNT_ID,
            &st) != 0) {
    return std::nullopt;
  }
  if (!S_ISDIR(st.stx_mode)) return std::nullopt;
  DirectoryIdentity identity;
  identity.device = makedev(st.stx_dev_major, st.stx_dev_minor);
  identity.inode = st.stx_ino;
  if ((st.stx_mask & STATX_MNT_ID) != 0) identity.mount_id = st.stx_mnt_id;
  return identity;
}

int OpenRootPath(const std::string& path) {
  open_how how{};
  how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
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
  // Looked at without a descriptor: a run short of descriptors must not
  // take its want of one for a changed root. Only the path's last name may
  // not be a link: the names before it were no links when the map was made,
  // and whatever they are now, the directory reached is known by its
  // identity.
  struct statx st {};
  int result;
  int tries = 0;
  do {
    result = statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW | AT_STATX_SYNC_AS_STAT,
                   STATX_INO | STATX_TYPE | STATX_MNT_ID, &st);
  } while (result != 0 && (errno == EINTR || (errno == ENOMEM && ++tries < kMemoryTries)));
  // Short of memory still: the walk starts from the root descriptor
  // anyway, which is the surveyed directory.
  if (result != 0) return errno == ENOMEM;
  if (!S_ISDIR(st.stx_mode)) return false;
  DirectoryIdentity identity;
  identity.device = makedev(st.stx_dev_major, st.stx_dev_minor);
  identity.inode = st.stx_ino;
  if ((st.stx_mask & STATX_MNT_ID) != 0) identity.mount_id = st.stx_mnt_id;
  return identity == surveyed;
}

}  // namespace nameseek
