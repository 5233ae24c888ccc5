// The walk of a drive whose file system may hold its caller for ever (FUSE
// and network file systems: a server that stops leaves the kernel waiting
// for its answer, where no signal reaches, not even SIGKILL). Its
// directories are read by a process of its own, which hands the walk the
// listings over a socket in the walk's order, ahead of its asking (a
// bounded window of them, many in one write), and each entry's details it
// asks for; while it works for the walk it tells the walk each time its
// file system has answered a question (a sign of life, sent by the very thread that asked, so that
// it shows the server answering, not only the reader alive). The walk waits until the run is to
// end, or until the reader has been silent for kReaderSilence of the run's running time (a server
// that stopped: the rest of the drive is not read); then the reader is left where it is held: it is
// no child of the run's (see linux_host/process/detached_process.h) and ends by itself once its
// file system answers and it finds its socket closed.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos_services/directory_listing.h"
#include "host_common/walk_threads.h"
#include "linux_host/files/host_drive.h"
#include "linux_host/io/unique_fd.h"
#include "linux_host/process/listing_wire.h"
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
  // How the reader reads its drive.
  struct Reading {
    // The run's search text, upper-cased: the reader sends the details of
    // the files whose paths hold it with their listing, so that the walk
    // need not ask for each hit's (empty: it sends none).
    std::string search_text;
    // The threads that read its directories: the reader's own and its
    // read-ahead's (1: the reader's alone).
    WalkThreads threads{1, 0};
  };

  // Starts the reader of `drive` (its root descriptor, when it has one, is
  // the reader's too); `give_up` tells when the run is to end.
  ReaderProcess(const HostDrive& drive, Reading reading, GiveUp give_up);
  // Closes the reader's socket: it ends as soon as it is not held. One
  // that has sent the end of its stream is between requests and ends at
  // once: it is reaped then, with a short bounded wait (shorter for one
  // that may be reading on).
  ~ReaderProcess();
  ReaderProcess(const ReaderProcess&) = delete;
  ReaderProcess& operator=(const ReaderProcess&) = delete;

  // As DirectorySource's, for the reader's drive. A reader that has gone,
  // or been left because the run is to end, reads every directory as one
  // that cannot be read. A directory the reader could not read: false,
  // and errno the cause it had there. The listings the walk reads next come meanwhile,
  // in the walk's order, a bounded window of them ahead of the walk: a
  // directory whose listing has come costs no question to the reader, and
  // the walk waits only for the one it reads next.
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

  // How many listings of a stream the walk holds at most, come or coming
  // (it asks for more once it holds half as many), and how many bytes of
  // them at most before it asks for more. A walk that is held (a full
  // pipe, a stopped terminal) thus keeps its reader from reading on far
  // ahead of it.
  static constexpr size_t kStreamRoom = 64;
  static constexpr size_t kStreamBytes = 8 << 20;

 private:
  // A listing of the stream that has come.
  struct Come {
    std::string dir;
    std::string message;  // as received
    size_t body_at = 0;   // where its listing begins in `message`
  };

  // Sends request `bytes`; false once the reader is left.
  bool Send(const std::string& bytes);
  // Receives the reader's next message: a listing of the stream is kept
  // in ahead_, a details reply in reply_ (last_kind_ tells which). False
  // once the reader is left.
  bool Receive();
  // The listing of `dir` if it has come, the ones before it dropped (the
  // walk passed them).
  bool TakeAhead(std::string_view dir, bool& read, int& error, DirectoryListing& out);
  // Asks for more of the stream when the walk holds half the room or less.
  void AskForMore();
  // Drops the stream: what has come and what is coming.
  void Drop();
  // Leaves the reader after a wait that ended so.
  void Leave(Received received);

  UniqueFd socket_;
  MessageReader messages_{-1};
  pid_t pid_ = 0;
  GiveUp give_up_;
  std::string reply_;
  ReaderMessage::Kind last_kind_ = ReaderMessage::Kind::kListing;
  bool went_ = false;
  // The stream of listings the walk reads now: the listings come, how many
  // bytes they hold, and how many more are coming.
  uint32_t stream_ = 0;
  std::deque<Come> ahead_;
  size_t ahead_bytes_ = 0;
  size_t coming_ = 0;
  bool stream_open_ = false;  // not ended: more can be asked for
  int start_error_ = 0;
  bool silent_ = false;
};

}  // namespace nameseek
