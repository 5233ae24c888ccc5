// Opening directories below a held one, without links or mount points.
#include "linux_host/files/open_beneath.h"

#include <fcntl.h>
#include <limits.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace nameseek {
namespace {

// The longest path the host takes in one call, less its NUL.
constexpr size_t kLongestPath = PATH_MAX - 1;
// How long a piece of a longer path is at most.
constexpr size_t kLongestPiece = PATH_MAX / 2;
// A rename elsewhere in the tree during the lookup makes openat2 give up
// with EAGAIN rather than risk a wrong answer; it is asked again.
constexpr int kRetriesAfterRace = 8;

constexpr int kStepFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

void CloseKeepingErrno(int fd) {
  const int saved = errno;
  close(fd);
  errno = saved;
}

}  // namespace

int BeneathOpener::WithNoAtime(int flags) const {
  return (flags & O_PATH) == 0 && noatime_usable_ ? flags | O_NOATIME : flags;
}

int BeneathOpener::Resolve(int at, const char* path, int flags) {
  struct open_how how {};
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_XDEV | RESOLVE_NO_MAGICLINKS;
  for (int attempt = 0;; ++attempt) {
    how.flags = static_cast<decltype(how.flags)>(WithNoAtime(flags | O_NOFOLLOW | O_CLOEXEC));
    const int fd = static_cast<int>(syscall(SYS_openat2, at, path, &how, sizeof how));
    if (fd >= 0) return fd;
    if (errno == EPERM && (how.flags & O_NOATIME) != 0) {
      noatime_usable_ = false;  // not the owner
      continue;
    }
    if (errno == EAGAIN && attempt < kRetriesAfterRace) continue;
    return -1;
  }
}

int BeneathOpener::ResolveInPieces(int at, std::string_view rest, int flags) {
  int held = -1;  // the piece opened last, when not `at`
  std::string piece;
  size_t pos = 0;
  for (;;) {
    size_t end = pos;
    while (end < rest.size()) {
      size_t slash = rest.find('/', end + 1);
      if (slash == std::string_view::npos) slash = rest.size();
      if (slash - pos > kLongestPiece && end > pos) break;
      end = slash;
    }
    piece.assign(rest.substr(pos, end - pos));
    const bool last = end >= rest.size();
    const int next = Resolve(held >= 0 ? held : at, piece.c_str(), last ? flags : kStepFlags);
    if (held >= 0) CloseKeepingErrno(held);
    if (next < 0 || last) return next;
    held = next;
    pos = end + 1;
  }
}

int BeneathOpener::OpenEachName(int at, std::string_view rest, int flags) {
  struct stat above;
  if (fstat(at, &above) != 0) return -1;
  int held = -1;
  std::string name;
  size_t pos = 0;
  for (;;) {
    size_t end = rest.find('/', pos);
    if (end == std::string_view::npos) end = rest.size();
    name.assign(rest.substr(pos, end - pos));
    const bool last = end >= rest.size();
    int next = openat(held >= 0 ? held : at, name.c_str(),
                      WithNoAtime((last ? flags : kStepFlags) | O_NOFOLLOW | O_CLOEXEC));
    if (next < 0 && errno == EPERM && noatime_usable_ && (flags & O_PATH) == 0) {
      noatime_usable_ = false;
      next = openat(held >= 0 ? held : at, name.c_str(),
                    (last ? flags : kStepFlags) | O_NOFOLLOW | O_CLOEXEC);
    }
    if (held >= 0) CloseKeepingErrno(held);
    if (next < 0) return -1;
    struct stat st;
    if (fstat(next, &st) != 0 || st.st_dev != above.st_dev) {
      CloseKeepingErrno(next);
      errno = EXDEV;
      return -1;
    }
    if (last) return next;
    held = next;
    pos = end + 1;
  }
}

int BeneathOpener::Open(int at, std::string_view rest, int flags) {
  if (rest.empty()) {
    errno = ENOENT;
    return -1;
  }
  if (resolve_usable_) {
    int fd;
    if (rest.size() <= kLongestPath) {
      path_.assign(rest);
      fd = Resolve(at, path_.c_str(), flags);
    } else {
      fd = ResolveInPieces(at, rest, flags);
    }
    if (fd >= 0 || errno != ENOSYS) return fd;
    resolve_usable_ = false;
  }
  return OpenEachName(at, rest, flags);
}

}  // namespace nameseek
