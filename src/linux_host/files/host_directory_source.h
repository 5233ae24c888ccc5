// Host directories seen as DOS sees a disk: the entries of a directory in
// the order the host keeps them, with DOS names (the host name upper-cased)
// and DOS attributes, and the date, time and size of an entry on request.
// A drive is a host directory and everything below it on the same file
// system; nothing is ever written.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "linux_host/files/dos_time_cache.h"
#include "linux_host/files/open_path.h"
#include "machine/directory_listing.h"
#include "machine/dos_interface.h"

namespace nameseek {

// The attribute bits the host sets, by the names it reads them by.
inline constexpr uint8_t kReadOnlyAttribute = kAttrReadOnly;
inline constexpr uint8_t kHiddenAttribute = kAttrHidden;
inline constexpr uint8_t kSystemAttribute = kAttrSystem;
inline constexpr uint8_t kDirectoryAttribute = kAttrDirectory;
inline constexpr uint8_t kArchiveAttribute = kAttrArchive;

// Reads the directories of the host directories that are drives.
//
// An entry's attribute: directory for a directory, archive for a regular
// file, system for everything else (devices, sockets, FIFOs, links to
// directories, which are so never entered), hidden as well for a name that
// begins with "."; a link to a regular file is that file, a dangling link
// is left out. A directory on another file system than its drive's root (a
// mount point) reads as empty.
class HostDirectorySource : public DirectorySource {
 public:
  HostDirectorySource();
  ~HostDirectorySource() override;
  HostDirectorySource(const HostDirectorySource&) = delete;
  HostDirectorySource& operator=(const HostDirectorySource&) = delete;

  // Makes host directory `root` (an absolute path) drive `drive`, 1 = A:.
  void SetDrive(int drive, std::string root);

  bool ReadDirectory(int drive, std::string_view dir, DirectoryListing& out) override;
  std::optional<EntryDetails> ReadDetails(int drive, std::string_view dir,
                                          std::string_view host_name,
                                          uint8_t& attribute) override;

 private:
  struct Drive {
    bool present = false;
    std::string root;
    bool device_known = false;
    dev_t device = 0;
    // True when the root's file system gives every directory of one mount
    // the device of its root: a directory opened without leaving the
    // root's mount then needs no look at its device.
    bool one_device_per_mount = false;
    // True when the root's file system marks the read that reaches the
    // end of a directory.
    bool marks_directory_end = false;
    bool use_noatime = true;
  };

  Drive* DriveAt(int drive);
  bool KnowRootDevice(Drive& drive);
  // Opens directory `dir` for listing, from the deepest directory kept open
  // on the way to it when there is one; `same_device` tells whether the
  // directory is known to be on the root's device.
  int OpenForListing(int drive, Drive& entry, std::string_view dir, bool& same_device);
  // Opens `path` below directory `at` without crossing into another mount;
  // -1 and errno when that fails (ENOSYS: the host cannot).
  int OpenWithinMount(int at, const char* path, Drive& drive, int flags);
  int OpenDirectory(Drive& drive, std::string_view dir, int flags);
  int OpenLongPath(Drive& drive, std::string_view dir, int flags);
  int OpenOnce(int at, const char* path, Drive& drive, int flags);
  // Reads every entry of the open directory `fd` into `out`; false when a
  // read fails. `marks_directory_end`: the file system marks the read that
  // reaches the end, so that no read is needed to learn it.
  bool ReadEntries(int fd, bool marks_directory_end, DirectoryListing& out);
  void AddEntry(int fd, std::string_view name, unsigned char type, DirectoryListing& out);
  void KeepForDetails(int drive, std::string_view dir, int fd);
  int DetailsDirectory(int drive, Drive& entry, std::string_view dir);

  std::array<Drive, 27> drives_;
  DosTimeCache times_;
  // The directories listed last and their ancestors, on drive open_drive_.
  OpenPath open_path_;
  int open_drive_ = 0;
  bool within_mount_usable_ = true;
  std::unique_ptr<char[]> buffer_;  // the getdents buffer, reused for every directory
  std::string path_;                // scratch: the host path being opened
  // The directory of the last detail request that the open path did not
  // hold (or of a listing too deep for it), kept open because the details
  // asked next are mostly of its entries.
  int details_fd_ = -1;
  int details_drive_ = 0;
  std::string details_dir_;
};

}  // namespace nameseek
