// Reading host directories as DOS directories.
#include "linux_host/files/linux_directory_source.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <linux/magic.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <functional>
#include <limits>
#include <utility>

#include "code_page/code_page.h"
#include "linux_host/files/dos_time.h"
#include "linux_host/files/threads_within_address_space.h"
#include "linux_host/io/thread_without_signals.h"

namespace nameseek {
namespace {

constexpr int kLookFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

// Descriptors the rest of the process may need beside the walk's (the
// standard ones, the terminal, a batch of closes waiting): a limit below
// this keeps fewer directories open.
constexpr size_t kDescriptorsForTheRest = 10;

// The type of the file system that `fd` lies on; 0 when unknown.
unsigned long FileSystemType(int fd) {
  struct statfs fs;
  if (fstatfs(fd, &fs) != 0) return 0;
  return static_cast<unsigned long>(fs.f_type);
}

void CloseIfOpen(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// The descriptors the walk may use, by the process's limit.
size_t SpareDescriptors() {
  struct rlimit limit {};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
    return std::numeric_limits<int>::max();
  }
  const auto soft = static_cast<size_t>(limit.rlim_cur);
  return soft > kDescriptorsForTheRest ? soft - kDescriptorsForTheRest : 0;
}

// How many directories the walk keeps open.
size_t DirectoryBudget() {
  return std::clamp<size_t>(SpareDescriptors() / 2, 2, OpenPath::kMostLevels);
}

// The read-ahead's share: half of what the open path leaves, up to a few
// hundred (each listing waiting for the walk holds one, and one more while
// its subdirectories wait to be opened).
constexpr size_t kMostReadAheadDescriptors = 512;
size_t ReadAheadShare(size_t open_path_budget) {
  const size_t spare = SpareDescriptors();
  const size_t left = spare > open_path_budget ? spare - open_path_budget : 0;
  return std::min(left / 2, kMostReadAheadDescriptors);
}
// Below this share the read-ahead would mostly wait for descriptors.
constexpr size_t kFewestReadAheadDescriptors = 8;

// The layout `drive`'s directories are read by: the mount points sorted,
// once each, and the directories that hold them.
std::shared_ptr<const DriveLayout> LayoutOf(const HostDrive& drive) {
  auto layout = std::make_shared<DriveLayout>();
  std::vector<std::string> below_root = drive.mount_points;
  std::sort(below_root.begin(), below_root.end());
  below_root.erase(std::unique(below_root.begin(), below_root.end()), below_root.end());
  for (const std::string& point : below_root) {
    const size_t slash = point.rfind('/');
    layout->holding_mounts.push_back(slash == std::string::npos ? "" : point.substr(0, slash));
  }
  std::sort(layout->holding_mounts.begin(), layout->holding_mounts.end());
  layout->mount_points = std::move(below_root);
  layout->root = drive.root;
  layout->mounts_that_may_hold = drive.mounts_that_may_hold;
  return layout;
}

}  // namespace

LinuxDirectorySource::LinuxDirectorySource() { open_path_.SetBudget(DirectoryBudget()); }

LinuxDirectorySource::~LinuxDirectorySource() {
  read_ahead_.reset();
  CloseIfOpen(details_fd_);
}

void LinuxDirectorySource::SetReadAheadThreads(size_t wanted, size_t more_wanted_when_slow) {
  read_ahead_.reset();
  read_ahead_threads_ = wanted;
  read_ahead_more_when_slow_ = more_wanted_when_slow;
  // Under a limit of the address space, only as many as fit in it.
  const auto [threads, more_when_slow] =
      ThreadsWithin(AddressSpaceNow(), {wanted, more_wanted_when_slow});
  const size_t descriptors = ReadAheadShare(open_path_.budget());
  if (threads < 2 || descriptors < kFewestReadAheadDescriptors || !opener_.ResolvesInOneCall()) {
    return;
  }
  ReadAhead::Limits limits;
  limits.workers = threads - 1 + more_when_slow;
  limits.workers_for_slow_disks = more_when_slow;
  limits.descriptors = descriptors;
  read_ahead_ = std::make_unique<ReadAhead>(limits, [](std::function<void()> body) {
    return ThreadWithoutSignals([body = std::move(body)] {
      pthread_setname_np(pthread_self(), "read-ahead");  // as top -H and perf show it
      body();
    });
  });
  read_ahead_->ReadDetailsOfPathsHolding(search_text_);
}

void LinuxDirectorySource::ReadDetailsAheadFor(std::string search_text) {
  search_text_ = std::move(search_text);
  if (read_ahead_) read_ahead_->ReadDetailsOfPathsHolding(search_text_);
}

void LinuxDirectorySource::SetDrive(const HostDrive& drive) {
  if (!IsDriveNumber(drive.number)) return;
  Drive& entry = drives_[drive.number];
  entry = Drive{};
  entry.present = true;
  entry.host = drive;
  std::string& root = entry.host.root;
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  entry.layout = LayoutOf(entry.host);
  if (read_ahead_) read_ahead_->Clear();
  if (details_drive_ == drive.number) CloseDetails();
  if (open_drive_ == drive.number) open_path_.Clear();
}

LinuxDirectorySource::Drive* LinuxDirectorySource::DriveAt(int drive) {
  if (!IsDriveNumber(drive) || !drives_[drive].present) return nullptr;
  return &drives_[drive];
}

void LinuxDirectorySource::Walking(int drive) {
  if (open_drive_ == drive) return;
  open_path_.Clear();
  open_drive_ = drive;
}

int LinuxDirectorySource::OpenRoot(const Drive& drive, int flags) {
  // From the root opened when the map was made, when there is one.
  const std::shared_ptr<const UniqueFd>& root_fd = drive.host.root_fd;
  const int at = root_fd ? root_fd->get() : AT_FDCWD;
  const char* path = root_fd ? "." : drive.host.root.c_str();
  if ((flags & O_PATH) == 0 && root_noatime_usable_) {
    const int fd = openat(at, path, flags | O_NOATIME);
    if (fd >= 0 || errno != EPERM) return fd;
    root_noatime_usable_ = false;  // not the owner: the host does not allow it
  }
  return openat(at, path, flags);
}

void LinuxDirectorySource::CloseWhatTheWalkHolds() {
  // A new read-ahead, whose threads start only once they have work.
  if (read_ahead_) SetReadAheadThreads(read_ahead_threads_, read_ahead_more_when_slow_);
  open_path_.Clear();
  open_drive_ = 0;
  CloseDetails();
}

bool LinuxDirectorySource::GiveBackDescriptor() {
  if (read_ahead_ && read_ahead_->GiveBackDescriptors()) return true;
  if (open_path_.GiveBackOne()) return true;
  if (details_fd_ < 0) return false;
  CloseDetails();
  return true;
}

OpenPath::Start LinuxDirectorySource::AnchorFor(Drive& drive, std::string_view dir) {
  OpenPath::Start start = open_path_.StartFor(dir);
  if (start.fd >= 0) return start;
  const int root = OpenRoot(drive, kLookFlags);
  if (root < 0) return start;
  open_path_.Push("", root);
  return open_path_.StartFor(dir);
}

int LinuxDirectorySource::OpenDirectory(Drive& drive, std::string_view dir, int flags,
                                        KeptPath kept) {
  for (;;) {
    int fd;
    if (dir.empty()) {
      if (kept == KeptPath::kFollowed) open_path_.StartFor(dir);  // nothing kept leads to the root
      fd = OpenRoot(drive, flags);
    } else {
      OpenPath::Start start{-1, dir};
      if (kept == KeptPath::kLeft) start = open_path_.NearestFor(dir);
      if (start.fd < 0) start = AnchorFor(drive, dir);
      fd = start.fd >= 0 ? opener_.Open(start.fd, start.rest, flags) : -1;
    }
    Answered();
    if (fd >= 0 || errno != EMFILE) return fd;
    if (!GiveBackDescriptor()) throw DescriptorsExhausted();
  }
}

bool LinuxDirectorySource::ReadDirectory(int drive, std::string_view dir, DirectoryListing& out) {
  Drive* entry = DriveAt(drive);
  if (entry == nullptr) return false;
  // A mount point, or a part whose files another drive shows: an empty
  // directory, never opened (a part of the drive's own mount would open).
  const std::vector<std::string>& points = entry->layout->mount_points;
  if (!dir.empty() && std::binary_search(points.begin(), points.end(), dir)) return true;
  Walking(drive);
  if (read_ahead_) {
    if (std::optional<ReadAhead::Taken> taken = read_ahead_->Take(drive, dir, out)) {
      if (taken->handle >= 0) {
        // Kept as a directory the walk opened itself would be.
        open_path_.StartFor(dir);
        open_path_.Push(dir, taken->handle);
        read_ahead_->Follow(drive, AheadOf(*entry), dir, taken->handle, out);
      }
      return true;
    }
  }
  int opened = -1;
  if (!ReadHere(*entry, dir, out, opened)) return false;
  if (read_ahead_ && opened >= 0) read_ahead_->Follow(drive, AheadOf(*entry), dir, opened, out);
  return true;
}

const std::shared_ptr<const LinuxAheadDrive>& LinuxDirectorySource::AheadOf(Drive& drive) const {
  if (drive.ahead == nullptr || drive.ahead->layout() != drive.layout ||
      drive.ahead->answered() != answered_ahead_) {
    drive.ahead = std::make_shared<const LinuxAheadDrive>(drive.layout, answered_ahead_);
  }
  return drive.ahead;
}

void LinuxDirectorySource::NoteRootFileSystem(Drive& drive, int root_fd) {
  const bool marks = MarksDirectoryEnd(FileSystemType(root_fd));
  if (marks == drive.layout->marks_directory_end) return;
  auto layout = std::make_shared<DriveLayout>(*drive.layout);
  layout->marks_directory_end = marks;
  drive.layout = std::move(layout);
}

bool LinuxDirectorySource::ReadHere(Drive& drive, std::string_view dir, DirectoryListing& out,
                                    int& opened) {
  opened = -1;
  const int fd = OpenDirectory(drive, dir, kListFlags);
  if (fd < 0) {
    // A mount point: that file system is a drive of its own, or none.
    return errno == EXDEV;
  }
  if (dir.empty()) NoteRootFileSystem(drive, fd);
  if (!reader_.Read(fd, *drive.layout, dir, out)) {
    close(fd);
    return false;
  }
  // The directory's subdirectories are opened from it next, and the
  // details asked next are mostly of its entries.
  open_path_.Push(dir, fd);
  opened = fd;
  return true;
}

void LinuxDirectorySource::KeepForDetails(int drive, std::string_view dir, int fd) {
  CloseIfOpen(details_fd_);
  details_fd_ = fd;
  details_drive_ = drive;
  details_dir_.assign(dir);
}

void LinuxDirectorySource::CloseDetails() {
  CloseIfOpen(details_fd_);
  details_drive_ = 0;
  details_dir_.clear();
}

int LinuxDirectorySource::DetailsDirectory(int drive, Drive& entry, std::string_view dir) {
  if (open_drive_ == drive) {
    if (const int kept = open_path_.Find(dir); kept >= 0) return kept;
  }
  if (details_fd_ >= 0 && details_drive_ == drive && details_dir_ == dir) return details_fd_;
  CloseDetails();
  Walking(drive);
  // Whatever the walk keeps stays kept: its next directories are opened
  // from there.
  const int fd = OpenDirectory(entry, dir, kLookFlags, KeptPath::kLeft);
  if (fd < 0) return -1;
  KeepForDetails(drive, dir, fd);
  return fd;
}

std::optional<EntryDetails> LinuxDirectorySource::ReadDetails(int drive, std::string_view dir,
                                                              std::string_view host_name,
                                                              uint8_t& attribute) {
  Drive* entry = DriveAt(drive);
  if (entry == nullptr) return std::nullopt;
  int fd = DetailsDirectory(drive, *entry, dir);
  if (fd < 0) return std::nullopt;
  path_.assign(host_name);
  struct stat st;
  const int looked = fstatat(fd, path_.c_str(), &st, 0);
  Answered();
  if (looked != 0) return std::nullopt;
  if ((attribute & kAttrArchive) != 0 && !S_ISREG(st.st_mode)) {
    // No longer a regular file (replaced since it was listed).
    attribute = static_cast<uint8_t>((attribute & ~kAttrArchive) | kAttrSystem);
  }
  return reader_.DetailsOf(st);
}

void LinuxDirectorySource::NoteEachAnswer(std::function<void()> answered) {
  reader_.NoteEachAnswer(answered);
  answered_ahead_ = answered ? std::make_shared<const std::function<void()>>(answered) : nullptr;
  answered_ = std::move(answered);
}

}  // namespace nameseek
