// Host directories seen as DOS sees a disk: the entries of a directory in
// the order the host keeps them, with DOS names (the host name upper-cased)
// and DOS attributes, and the date, time and size of an entry on request.
// A drive is a host directory and everything below it on the same mount;
// nothing is ever written.
#pragma once

#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "dos_services/directory_listing.h"
#include "host_common/read_ahead.h"
#include "linux_host/files/host_drive.h"
#include "linux_host/files/linux_ahead_drive.h"
#include "linux_host/files/listing_reader.h"
#include "linux_host/files/open_beneath.h"
#include "linux_host/files/open_path.h"
#include "linux_host/io/descriptors_exhausted.h"
#include "linux_host/io/unique_fd.h"
#include "machine/dos_interface.h"
#include "machine/drive_number.h"

namespace nameseek {

// Reads the directories of the host directories that are drives.
//
// An entry's attribute: directory for a directory, archive for a regular
// file, system for everything else (devices, sockets, FIFOs, links to
// directories, which are so never entered), hidden as well for a name that
// begins with "."; a link to a regular file is that file, a dangling link
// is left out. A host name holding "\" (which DOS takes for a separator)
// shows it as kBackslashStandIn (listing_reader.h) in its DOS name.
//
// Every directory is opened from a directory held open on the way to it,
// never through a symbolic link and never across a mount: a mount point
// inside a drive (another file system, or a bind mount of any) reads as an
// empty directory, and nothing below it is touched. A file mounted over
// one of the drive's files reads as a system entry, since its facts are
// another file system's.
class LinuxDirectorySource : public DirectorySource {
 public:
  LinuxDirectorySource();
  ~LinuxDirectorySource() override;
  LinuxDirectorySource(const LinuxDirectorySource&) = delete;
  LinuxDirectorySource& operator=(const LinuxDirectorySource&) = delete;

  // Makes `drive` one of the drives read, in place of any of its number.
  // With a root descriptor the walk opens the root from it, never by the
  // path again.
  void SetDrive(const HostDrive& drive);

  bool ReadDirectory(int drive, std::string_view dir, DirectoryListing& out) override;
  std::optional<EntryDetails> ReadDetails(int drive, std::string_view dir,
                                          std::string_view host_name, uint8_t& attribute) override;

  // Reads directories ahead of the walk on `threads` - 1 threads of their
  // own (none when `threads` is 1, the default), and `more_when_slow` more
  // while the disk is slow to answer, with a share of the descriptors the
  // process may open; under a limit of the address space (ulimit -v), as
  // many of them as it has room for.
  void SetReadAheadThreads(size_t threads, size_t more_when_slow = 0);
  // The upper-cased search text of the run: the read-ahead reads the
  // details of the files whose DOS paths hold it with their listings.
  void ReadDetailsAheadFor(std::string search_text);
  // Calls `answered` each time a question asked of a file system returns,
  // on the thread that asked: the walk's own or a read-ahead worker's. A
  // reader process tells the run so that its file system is answering.
  void NoteEachAnswer(std::function<void()> answered);
  // The walk's own thread reads with a buffer of `bytes` (by default
  // ListingReader::kReadBufferBytes).
  void SetReadBufferBytes(size_t bytes) { reader_.SetBufferBytes(bytes); }
  // Closes every directory the walk and the read-ahead hold open (the
  // drives' roots stay) and ends the read-ahead's threads, which start
  // again when a walk here next has directories to read ahead: the walk
  // of the drive read last is over, and another's, read elsewhere, needs
  // descriptors and processes of its own (a limit of tasks, ulimit -u,
  // counts every thread).
  void CloseWhatTheWalkHolds();
  // One descriptor given back when descriptors run short; false when
  // nothing is left to give.
  bool GiveBackDescriptor();

  // For the tests: opens directories as a host without openat2 does (and
  // reads nothing ahead, which would open each directory from the root).
  void OpenOneNameAtATime() {
    opener_.UseOneNameAtATime();
    read_ahead_.reset();
  }

 private:
  struct Drive {
    bool present = false;
    // As set, its root without a trailing "/".
    HostDrive host;
    // Shared with the listings being read ahead; replaced, never changed.
    std::shared_ptr<const DriveLayout> layout = std::make_shared<const DriveLayout>();
    // The drive as the read-ahead reads it, by the layout it had then.
    std::shared_ptr<const LinuxAheadDrive> ahead;
  };

  Drive* DriveAt(int drive);
  // The drive as the read-ahead reads it now.
  const std::shared_ptr<const LinuxAheadDrive>& AheadOf(Drive& drive) const;
  // What an open does with the directories the walk keeps open: the walk's
  // own opens drop those that do not lead to the directory; a detail
  // lookup leaves them as they are, for the walk's next opens.
  enum class KeptPath { kFollowed, kLeft };
  // Opens directory `dir` of the drive being walked with `flags`, from the
  // deepest directory kept on the way to it; -1 and errno on failure.
  // Throws DescriptorsExhausted when not even one more descriptor can be
  // had.
  int OpenDirectory(Drive& drive, std::string_view dir, int flags,
                    KeptPath kept = KeptPath::kFollowed);
  // The start for `dir`: the root opened first when nothing is kept.
  OpenPath::Start AnchorFor(Drive& drive, std::string_view dir);
  // Opens the drive's root itself, by its path.
  int OpenRoot(const Drive& drive, int flags);
  // Switches the open path to drive `drive`.
  void Walking(int drive);
  // Reads directory `dir` on the walk's own thread; `opened` is the
  // descriptor it keeps open for it (-1 for a mount point, never opened).
  // The path is not looked up again: on a deep tree it is long.
  bool ReadHere(Drive& drive, std::string_view dir, DirectoryListing& out, int& opened);
  // A question to a file system on the walk's own thread has returned.
  void Answered() {
    if (!answered_) return;
    const int error = errno;  // what the question's caller looks at next
    answered_();
    errno = error;
  }
  // Notes what the root's file system says of directory ends.
  void NoteRootFileSystem(Drive& drive, int root_fd);
  void KeepForDetails(int drive, std::string_view dir, int fd);
  void CloseDetails();
  int DetailsDirectory(int drive, Drive& entry, std::string_view dir);

  DriveTable<Drive> drives_;
  ListingReader reader_;
  BeneathOpener opener_;
  // The directories listed last and their ancestors, on drive open_drive_.
  OpenPath open_path_;
  int open_drive_ = 0;
  bool root_noatime_usable_ = true;
  std::string path_;  // scratch: a host path
  // The directory of the last detail request that the open path did not
  // hold, kept open because the details asked next are mostly of its
  // entries.
  int details_fd_ = -1;
  int details_drive_ = 0;
  std::string details_dir_;
  std::string search_text_;
  std::function<void()> answered_;
  // The same, for the read-ahead's workers.
  std::shared_ptr<const std::function<void()>> answered_ahead_;
  // The threads asked for, kept to start the read-ahead again.
  size_t read_ahead_threads_ = 1;
  size_t read_ahead_more_when_slow_ = 0;
  // Last, so that its workers stop before anything they read from goes.
  std::unique_ptr<ReadAhead> read_ahead_;
};

}  // namespace nameseek
