#include "linux_host/files/linux_ahead_drive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "linux_host/files/open_beneath.h"

namespace nameseek {
namespace {

// What one worker thread reads with, kept from directory to directory.
struct WorkerReads {
  BeneathOpener opener;
  ListingReader reader{ListingReader::kSmallReadBufferBytes};
  std::string host_name;  // scratch: a name with its NUL
  // What the reader calls for each answer now (null: nothing), held so
  // that no other listener can take its place unseen.
  std::shared_ptr<const std::function<void()>> answered;
};

WorkerReads& ThisThreadsReads() {
  thread_local WorkerReads reads;
  return reads;
}

}  // namespace

LinuxAheadDrive::LinuxAheadDrive(std::shared_ptr<const DriveLayout> layout,
                                 std::shared_ptr<const std::function<void()>> answered)
    : layout_(std::move(layout)), answered_(std::move(answered)) {}

void LinuxAheadDrive::Answered() const {
  if (!answered_) return;
  const int error = errno;  // what the question's caller looks at next
  (*answered_)();
  errno = error;
}

ReadAheadDrive::Outcome LinuxAheadDrive::ReadDirectory(int parent, std::string_view path,
                                                       size_t name_at, DirectoryListing& out,
                                                       int& opened) const {
  WorkerReads& reads = ThisThreadsReads();
  if (reads.answered != answered_) {
    // The thread's reader tells this drive's listener.
    reads.answered = answered_;
    reads.reader.NoteEachAnswer(answered_ ? *answered_ : std::function<void()>());
  }
  const int fd = reads.opener.Open(parent, path.substr(name_at), kListFlags);
  Answered();
  if (fd < 0) return errno == EXDEV ? Outcome::kMountPoint : Outcome::kUnreadable;
  if (!reads.reader.Read(fd, *layout_, path, out)) {
    close(fd);
    return Outcome::kUnreadable;
  }
  opened = fd;
  return Outcome::kListed;
}

std::optional<EntryDetails> LinuxAheadDrive::ReadDetails(int dir,
                                                         std::string_view host_name) const {
  WorkerReads& reads = ThisThreadsReads();
  reads.host_name.assign(host_name);
  struct stat st;
  const int looked = fstatat(dir, reads.host_name.c_str(), &st, 0);
  Answered();
  if (looked != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return reads.reader.DetailsOf(st);
}

int LinuxAheadDrive::Hold(int handle) const { return fcntl(handle, F_DUPFD_CLOEXEC, 0); }

void LinuxAheadDrive::Close(int handle) const { close(handle); }

}  // namespace nameseek
