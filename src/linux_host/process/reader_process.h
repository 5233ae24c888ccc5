// The walk of a drive whose file system may hold its caller for ever (FUSE
// and network file systems: a server that stops leaves the kernel waiting
// for its answer, where no signal reaches, not even SIGKILL). Its
// directories are read by a process of its own, which hands the walk each
// listing and each entry's details over a socket, and while it works on a
// request tells the walk each time its file system has answered a
// question (a sign of life, sent by the very thread that asked, so that it
// shows the server answering, not only the reader alive). The walk waits
// until the run is to end, or until the reader has been silent for
// kReaderSilence of the run's running time (a server that stopped: the
// rest of the drive is not read); then the reader is left where it is
// held: it is no child of the run's (see
// linux_host/process/detached_process.h) and ends by itself once its file
// system answers and it finds its socket closed.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos_services/directory_listing.h"
#include "host_common/walk_threads.h"
#include "linux_host/io/unique_fd.h"
#include "linux_host/process/message_channel.h"

namespace nameseek {

// How long a reader with a request in hand may keep silent before the
// walk takes its file system for one that stopped answering: several times
// the deadline of a question to a drive, since one answer of a server over
// a slow but live link (a big directory's part) may take seconds.
inline constexpr std::chrono::seconds kReaderSilence{10};
// How often at most a reader tells the walk that its file system answered:
// a server that answers each question within kReaderSilence less this is
// never taken for one that stopped, however many questions a request asks.
inline constexpr std::chrono::milliseconds kReaderSignsOfLifeEvery{250};

class ReaderProcess {
 public:
  // What the reader knows of its drive.
  struct Drive {
    int drive = 0;     // 1 = A:
    std::string root;  // the host directory
    // Its mount points, as host paths below the root (never looked at).
    std::vector<std::string> mount_points;
    // The mount points (absolute) of other file systems that may hold.
    std::vector<std::string> mounts_that_may_hold;
    // The root as opened when the map was made (-1: opened by its path);
    // the reader gets a descriptor of its own for it.
    int root_fd = -1;
    // The run's search text, upper-cased: the reader sends the details of
    // the files whose paths hold it with their listing, so that the walk
    // need not ask for each hit's (empty: it sends none).
    std::string search_text;
    // The threads that read its directories: the reader's own and its
    // read-ahead's (1: the reader's alone).
    WalkThreads threads{1, 0};
  };

  // Starts the reader of `drive`; `give_up` tells when the run is to end.
  ReaderProcess(Drive drive, GiveUp give_up);
  // Closes the reader's socket: it ends as soon as it is not held. One
  // that has answered every request is between requests and ends at once:
  // it is reaped then, with a short bounded wait.
  ~ReaderProcess();
  ReaderProcess(const ReaderProcess&) = delete;
  ReaderProcess& operator=(const ReaderProcess&) = delete;

  // As DirectorySource's, for the reader's drive. A reader that has gone,
  // or been left because the run is to end, reads every directory as one
  // that cannot be read.
  bool ReadDirectory(std::string_view dir, DirectoryListing& out);
  std::optional<EntryDetails> ReadDetails(std::string_view dir, std::string_view host_name,
                                          uint8_t& attribute);

  // True once the reader has been left (or never started).
  bool left() const { return !socket_; }
  // True when the reader could not be had, ended before its walk did or
  // kept silent for kReaderSilence (not because the run is to end): the
  // drive's list is short.
  bool went() const { return went_; }
  // Why it went: it could not be started (the errno of the socket pair or
  // the fork; else 0), or it stopped answering (kReaderSilence passed).
  int start_error() const { return start_error_; }
  bool silent() const { return silent_; }

 private:
  // The reader's reply to request `bytes`, in reply_; false once it is left.
  bool Ask(const std::string& bytes);

  UniqueFd socket_;
  pid_t pid_ = 0;
  GiveUp give_up_;
  std::string reply_;
  bool went_ = false;
  int start_error_ = 0;
  bool silent_ = false;
};

}  // namespace nameseek
