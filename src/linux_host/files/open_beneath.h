// Opening a directory below one that is held open, so that nothing on the
// way can lead out of the drive: no symbolic link is followed, no mount is
// crossed and no name leaves the held directory, whatever changes in the
// tree while the walk runs.
#pragma once

#include <string>
#include <string_view>

namespace nameseek {

class BeneathOpener {
 public:
  // Opens `rest` (host names joined by "/", none of them "." or "..")
  // below the directory open at `at`, with open(2) flags `flags`, which
  // include O_DIRECTORY. The descriptor, or -1 and errno: EXDEV when a
  // name on the way is a mount point, ELOOP or ENOTDIR (as the host has
  // it) when one is a symbolic link, and what open(2) reports otherwise. A
  // refused step is never retried another way.
  int Open(int at, std::string_view rest, int flags);

  // Whether the host resolves a whole path in one call under these rules
  // (openat2, Linux 5.6 on); without it the names are opened one at a time
  // and a change of device stands for a mount point.
  bool ResolvesInOneCall() const { return resolve_usable_; }

  // Opens as a host without openat2 does (the tests run both ways).
  void UseOneNameAtATime() { resolve_usable_ = false; }

 private:
  // One openat2 call for all of `path` (a NUL-terminated string);
  // ENOSYS when the host lacks it.
  int Resolve(int at, const char* path, int flags);
  // Pieces no longer than the host takes at once, one after another.
  int ResolveInPieces(int at, std::string_view rest, int flags);
  // One name at a time, each checked for a link and a change of device.
  int OpenEachName(int at, std::string_view rest, int flags);
  // `flags` with O_NOATIME while the host allows it.
  int WithNoAtime(int flags) const;

  std::string path_;  // scratch: `rest` with its NUL
  bool resolve_usable_ = true;
  // The program never changes a drive, not even the access times of the
  // directories it reads, where the host lets it say so (only the owner of
  // a directory, or root, may).
  bool noatime_usable_ = true;
};

}  // namespace nameseek
