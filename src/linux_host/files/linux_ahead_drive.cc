#include "linux_host/files/linux_ahead_drive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "linux_host/files/open_beneath.h"

namespace nameseek {
namespace {

// What one worker thread reads with, kept from directory to directory.
struct WorkerReads {
  BeneathOpener opener;
  // A small buffer: many threads have one, and what a large directory
  // costs is its entries, not the reads.
  ListingReader reader{32 * 1024};
  std::string host_name;  // scratch: a name with its NUL
};

WorkerReads& ThisThreadsReads() {
  thread_local WorkerReads reads;
  return reads;
}

}  // namespace

LinuxAheadDrive::LinuxAheadDrive(std::shared_ptr<const DriveLayout> layout)
    : layout_(std::move(layout)) {}

ReadAheadDrive::Outcome LinuxAheadDrive::ReadDirectory(int parent, std::string_view path,
                                                       size_t name_at, DirectoryListing& out,
                                                       int& opened) const {
  WorkerReads& reads = ThisThreadsReads();
  const int fd = reads.opener.Open(parent, path.substr(name_at), kListFlags);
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
  if (fstatat(dir, reads.host_name.c_str(), &st, 0) != 0 || !S_ISREG(st.st_mode)) {
    return std::nullopt;
  }
  return reads.reader.DetailsOf(st);
}

int LinuxAheadDrive::Hold(int handle) const { return fcntl(handle, F_DUPFD_CLOEXEC, 0); }

void LinuxAheadDrive::Close(int handle) const { close(handle); }

}  // namespace nameseek
