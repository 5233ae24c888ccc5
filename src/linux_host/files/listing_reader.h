// Reading one open host directory into a DOS listing: each entry classified
// by its type (a closer look only where the type does not say), mount points
// inside the drive known from the mount table and never looked at. One
// reader per thread: it keeps its read buffer and scratch between reads.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dos_services/directory_listing.h"
#include "host_common/backslash_names.h"
#include "linux_host/files/dos_time_cache.h"
#include "linux_host/files/link_target.h"

namespace nameseek {

// How a directory is opened to be listed, by the walk and the read-ahead
// alike.
inline constexpr int kListFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// What a read of a drive's directories needs to know of the drive.
struct DriveLayout {
  // True when the root's file system marks the read that reaches the end
  // of a directory.
  bool marks_directory_end = false;
  // Sorted: the mount points below the root, and the directories that hold
  // one (host paths below the root, names joined by "/").
  std::vector<std::string> mount_points;
  std::vector<std::string> holding_mounts;
  // The drive's root (a host path), and the mount points (absolute) of the
  // file systems elsewhere that may hold a caller for ever: a link whose
  // text leads onto one is passed over as a dangling link is, unlooked at.
  std::string root;
  std::vector<std::string> mounts_that_may_hold;
};

// Whether a directory read on a file system of `type` (statfs's f_type)
// says where the directory ends.
bool MarksDirectoryEnd(unsigned long type);

class ListingReader {
 public:
  // Large enough that most directories come in one read (bench/profile: one
  // getdents64 per directory on ext4).
  static constexpr size_t kReadBufferBytes = 256 * 1024;
  // Where many threads read, or where the file system takes memory for
  // each read by the buffer's size (FUSE): what a large directory costs is
  // its entries, not the reads.
  static constexpr size_t kSmallReadBufferBytes = 32 * 1024;

  // Reads with a buffer of `buffer_bytes`.
  explicit ListingReader(size_t buffer_bytes = kReadBufferBytes);
  ~ListingReader();
  ListingReader(const ListingReader&) = delete;
  ListingReader& operator=(const ListingReader&) = delete;

  // Reads every entry of the directory open at `fd`, directory `dir` of a
  // drive laid out as `layout`, into `out` (empty on entry), and gives the
  // entries whose names upper-case alike DOS names of their own. False when
  // a read fails; `out` is then empty.
  bool Read(int fd, const DriveLayout& layout, std::string_view dir, DirectoryListing& out);

  // Reads with a buffer of `buffer_bytes` from now on.
  void SetBufferBytes(size_t buffer_bytes) {
    buffer_bytes_ = buffer_bytes;
    buffer_.reset();
  }

  // The details of a file from its stat.
  EntryDetails DetailsOf(const struct stat& st);

  // Calls `answered` each time a question of a Read to the file system
  // returns, whatever its answer (empty: calls nothing).
  void NoteEachAnswer(std::function<void()> answered) { answered_ = std::move(answered); }

 private:
  bool ReadEntries(int fd, const DriveLayout& layout, std::string_view dir, DirectoryListing& out);
  void AddEntry(int fd, const DriveLayout& layout, std::string_view dir, std::string_view name,
                unsigned char type, bool mount_point, DirectoryListing& out);
  // The stat of what link `name` in directory `dir` (open at `fd`) leads
  // to; false when it leads nowhere, or onto a file system that may hold
  // its caller (then never looked at).
  bool LinkTarget(int fd, const DriveLayout& layout, std::string_view dir, const char* name,
                  struct stat& st);
  bool IsMountPoint(const DriveLayout& layout, std::string_view dir, std::string_view name);

  // A question to the file system has returned.
  void Answered() {
    if (!answered_) return;
    const int error = errno;  // what the question's caller looks at next
    answered_();
    errno = error;
  }

  DosTimeCache times_;
  std::function<void()> answered_;
  size_t buffer_bytes_;
  std::unique_ptr<char[]> buffer_;  // the getdents buffer, reused for every directory
  std::string path_;                // scratch: a host path
  std::string dos_name_;            // scratch: a DOS name put together
  std::string link_dir_;            // scratch: a link's directory
  LinkLook links_;
};

}  // namespace nameseek
