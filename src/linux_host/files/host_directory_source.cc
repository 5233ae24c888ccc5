// Reading host directories as DOS directories.
#include "linux_host/files/host_directory_source.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <linux/magic.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "linux_host/files/dos_time.h"
#include "machine/code_page.h"

namespace nameseek {
namespace {

// Large enough that most directories come in one read (bench/profile: one
// getdents64 per directory on ext4).
constexpr size_t kReadBufferBytes = 256 * 1024;
constexpr int kListFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
constexpr int kLookFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

// Descriptors the rest of the process may need beside the walk's (the
// standard ones, the terminal, a batch of closes waiting): a limit below
// this keeps fewer directories open.
constexpr size_t kDescriptorsForTheRest = 10;

EntryDetails DetailsOf(const struct stat& st, DosTimeCache& times) {
  EntryDetails details;
  const DosDateTime when = times.Of(st.st_mtim.tv_sec);
  details.date = when.date;
  details.time = when.time;
  details.size = S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
  details.read_only = (st.st_mode & S_IWUSR) == 0;
  return details;
}

// The type of the file system that `fd` lies on; 0 when unknown.
unsigned long FileSystemType(int fd) {
  struct statfs fs;
  if (fstatfs(fd, &fs) != 0) return 0;
  return static_cast<unsigned long>(fs.f_type);
}

// Whether a directory read on a file system of `type` says where the
// directory ends: ext4 (ext2 and ext3 through the same driver) gives the
// last record of the read that reaches the end of an indexed directory
// (every directory of one block is read as one) the end's own position.
bool MarksDirectoryEnd(unsigned long type) { return type == EXT4_SUPER_MAGIC; }

// That position, for a process with 64-bit directory positions.
constexpr int64_t kExt4DirectoryEnd = std::numeric_limits<int64_t>::max();

// The length of a record's name. Records are padded to 8 bytes after the
// name's NUL, so the NUL lies in the record's last 8 bytes; the padding
// after it may hold anything.
size_t NameLength(const struct dirent64& record) {
  constexpr size_t kNameAt = offsetof(struct dirent64, d_name);
  const auto* bytes = reinterpret_cast<const char*>(&record);
  const size_t end = record.d_reclen;
  for (size_t at = std::max(kNameAt, end >= 8 ? end - 8 : 0); at < end; ++at) {
    if (bytes[at] == '\0') return at - kNameAt;
  }
  return std::strlen(record.d_name);  // a record not laid out so
}

void CloseIfOpen(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// How many directories the walk keeps open, by the process's limit.
size_t DirectoryBudget() {
  struct rlimit limit {};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
    return OpenPath::kMostLevels;
  }
  const auto soft = static_cast<size_t>(limit.rlim_cur);
  const size_t spare = soft > kDescriptorsForTheRest ? soft - kDescriptorsForTheRest : 0;
  return std::clamp<size_t>(spare / 2, 2, OpenPath::kMostLevels);
}

void JoinPath(std::string_view dir, std::string_view name, std::string& out) {
  out.assign(dir);
  if (!out.empty()) out.push_back('/');
  out.append(name);
}

bool HoldsBackslash(std::string_view name) { return name.find('\\') != std::string_view::npos; }

}  // namespace

DescriptorsExhausted::DescriptorsExhausted()
    : std::runtime_error(
          "too few file descriptors to walk the directories; raise the limit (ulimit -n)") {}

HostDirectorySource::HostDirectorySource() { open_path_.SetBudget(DirectoryBudget()); }

HostDirectorySource::~HostDirectorySource() { CloseIfOpen(details_fd_); }

void HostDirectorySource::SetDrive(int drive, std::string root) {
  if (drive < 1 || drive > 26) return;
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  Drive& entry = drives_[drive];
  entry = Drive{};
  entry.present = true;
  entry.root = std::move(root);
  if (details_drive_ == drive) CloseDetails();
  if (open_drive_ == drive) open_path_.Clear();
}

void HostDirectorySource::SetMountPoints(int drive, std::vector<std::string> below_root) {
  Drive* entry = DriveAt(drive);
  if (entry == nullptr) return;
  std::sort(below_root.begin(), below_root.end());
  below_root.erase(std::unique(below_root.begin(), below_root.end()), below_root.end());
  entry->holding_mounts.clear();
  for (const std::string& point : below_root) {
    const size_t slash = point.rfind('/');
    entry->holding_mounts.push_back(slash == std::string::npos ? "" : point.substr(0, slash));
  }
  std::sort(entry->holding_mounts.begin(), entry->holding_mounts.end());
  entry->mount_points = std::move(below_root);
}

HostDirectorySource::Drive* HostDirectorySource::DriveAt(int drive) {
  if (drive < 1 || drive > 26 || !drives_[drive].present) return nullptr;
  return &drives_[drive];
}

void HostDirectorySource::Walking(int drive) {
  if (open_drive_ == drive) return;
  open_path_.Clear();
  open_drive_ = drive;
}

int HostDirectorySource::OpenRoot(const Drive& drive, int flags) {
  if ((flags & O_PATH) == 0 && root_noatime_usable_) {
    const int fd = open(drive.root.c_str(), flags | O_NOATIME);
    if (fd >= 0 || errno != EPERM) return fd;
    root_noatime_usable_ = false;  // not the owner: the host does not allow it
  }
  return open(drive.root.c_str(), flags);
}

bool HostDirectorySource::GiveBackDescriptor() {
  if (open_path_.GiveBackOne()) return true;
  if (details_fd_ < 0) return false;
  CloseDetails();
  return true;
}

OpenPath::Start HostDirectorySource::AnchorFor(Drive& drive, std::string_view dir) {
  OpenPath::Start start = open_path_.StartFor(dir);
  if (start.fd >= 0) return start;
  const int root = OpenRoot(drive, kLookFlags);
  if (root < 0) return start;
  open_path_.Push("", root);
  return open_path_.StartFor(dir);
}

int HostDirectorySource::OpenDirectory(Drive& drive, std::string_view dir, int flags) {
  for (;;) {
    int fd;
    if (dir.empty()) {
      open_path_.StartFor(dir);  // nothing kept leads to the root
      fd = OpenRoot(drive, flags);
    } else {
      const OpenPath::Start start = AnchorFor(drive, dir);
      fd = start.fd >= 0 ? opener_.Open(start.fd, start.rest, flags) : -1;
    }
    if (fd >= 0 || errno != EMFILE) return fd;
    if (!GiveBackDescriptor()) throw DescriptorsExhausted();
  }
}

bool HostDirectorySource::ReadDirectory(int drive, std::string_view dir, DirectoryListing& out) {
  Drive* entry = DriveAt(drive);
  if (entry == nullptr) return false;
  Walking(drive);
  const int fd = OpenDirectory(*entry, dir, kListFlags);
  if (fd < 0) {
    // A mount point: that file system is a drive of its own, or none.
    return errno == EXDEV;
  }
  if (dir.empty()) entry->marks_directory_end = MarksDirectoryEnd(FileSystemType(fd));
  if (!ReadEntries(fd, *entry, dir, out)) {
    close(fd);
    out.Clear();
    return false;
  }
  // Names that differ only in case upper-case alike; DOS names do not.
  out.MakeDosNamesDistinct();
  // The directory's subdirectories are opened from it next, and the
  // details asked next are mostly of its entries.
  open_path_.Push(dir, fd);
  return true;
}

bool HostDirectorySource::IsMountPoint(const Drive& drive, std::string_view dir,
                                       std::string_view name) {
  JoinPath(dir, name, path_);
  return std::binary_search(drive.mount_points.begin(), drive.mount_points.end(), path_);
}

bool HostDirectorySource::ReadEntries(int fd, const Drive& drive, std::string_view dir,
                                      DirectoryListing& out) {
  if (!buffer_) buffer_ = std::make_unique<char[]>(kReadBufferBytes);
  const bool holds_mounts = std::binary_search(drive.holding_mounts.begin(),
                                               drive.holding_mounts.end(), dir);
  for (;;) {
    ssize_t got = getdents64(fd, buffer_.get(), kReadBufferBytes);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    const struct dirent64* last = nullptr;
    for (ssize_t pos = 0; pos < got;) {
      const auto* record = reinterpret_cast<const struct dirent64*>(buffer_.get() + pos);
      const std::string_view name(record->d_name, NameLength(*record));
      const bool mount_point = holds_mounts && IsMountPoint(drive, dir, name);
      AddEntry(fd, name, record->d_type, mount_point, out);
      last = record;
      pos += record->d_reclen;
    }
    // A read that reached the end says so: the read that would only find
    // nothing more is saved. (A read cut short, by a full buffer, a signal
    // or a freeze, leaves the position of the next entry there instead.)
    if (drive.marks_directory_end && last != nullptr && last->d_off == kExt4DirectoryEnd) {
      return true;
    }
  }
}

void HostDirectorySource::AddEntry(int fd, std::string_view name, unsigned char type,
                                   bool mount_point, DirectoryListing& out) {
  if (name == "." || name == "..") return;
  uint8_t attribute = name[0] == '.' ? kHiddenAttribute : 0;
  std::optional<EntryDetails> details;
  if (mount_point) {
    // Known from the mount table: never looked at, since a look would ask
    // the file system mounted there.
    attribute |= type == DT_DIR || type == DT_UNKNOWN ? kDirectoryAttribute : kSystemAttribute;
  } else {
    switch (type) {
      case DT_DIR:
        attribute |= kDirectoryAttribute;
        break;
      case DT_REG:
        attribute |= kArchiveAttribute;
        break;
      case DT_WHT:
        return;
      case DT_LNK:
      case DT_UNKNOWN: {
        // Only here is the entry looked at closer. `name` ends in a NUL
        // byte inside the read buffer.
        struct stat st;
        bool link = type == DT_LNK;
        if (fstatat(fd, name.data(), &st, link ? 0 : AT_SYMLINK_NOFOLLOW) != 0) return;  // dangling
        if (!link && S_ISLNK(st.st_mode)) {
          link = true;
          if (fstatat(fd, name.data(), &st, 0) != 0) return;  // dangling
        }
        if (S_ISREG(st.st_mode)) {
          attribute |= kArchiveAttribute;
          details = DetailsOf(st, times_);
        } else if (S_ISDIR(st.st_mode) && !link) {
          attribute |= kDirectoryAttribute;
        } else {
          attribute |= kSystemAttribute;
        }
        break;
      }
      default:  // devices, FIFOs, sockets
        attribute |= kSystemAttribute;
        break;
    }
  }
  if (!HoldsBackslash(name)) {
    out.AddUpperCased(name, attribute, details);
    return;
  }
  // A DOS path names one entry: a name holding "\" must not read as a
  // path of two names.
  dos_name_.clear();
  for (const char c : name) {
    if (c == '\\') {
      dos_name_.append(kBackslashStandIn);
    } else {
      dos_name_.push_back(c);
    }
  }
  UpperCaseInPlace(dos_name_);
  out.Add(name, dos_name_, attribute, details);
}

void HostDirectorySource::KeepForDetails(int drive, std::string_view dir, int fd) {
  CloseIfOpen(details_fd_);
  details_fd_ = fd;
  details_drive_ = drive;
  details_dir_.assign(dir);
}

void HostDirectorySource::CloseDetails() {
  CloseIfOpen(details_fd_);
  details_drive_ = 0;
  details_dir_.clear();
}

int HostDirectorySource::DetailsDirectory(int drive, Drive& entry, std::string_view dir) {
  if (open_drive_ == drive) {
    if (const int kept = open_path_.Find(dir); kept >= 0) return kept;
  }
  if (details_fd_ >= 0 && details_drive_ == drive && details_dir_ == dir) return details_fd_;
  CloseDetails();
  for (;;) {
    // Whatever the walk keeps stays kept: its next directories are opened
    // from there.
    OpenPath::Start start{-1, dir};
    if (open_drive_ == drive) start = open_path_.NearestFor(dir);
    int fd;
    if (start.fd >= 0) {
      fd = opener_.Open(start.fd, start.rest, kLookFlags);
    } else {
      Walking(drive);
      fd = OpenDirectory(entry, dir, kLookFlags);
    }
    if (fd >= 0) {
      KeepForDetails(drive, dir, fd);
      return fd;
    }
    if (errno != EMFILE) return -1;
    if (!GiveBackDescriptor()) throw DescriptorsExhausted();
  }
}

std::optional<EntryDetails> HostDirectorySource::ReadDetails(int drive, std::string_view dir,
                                                             std::string_view host_name,
                                                             uint8_t& attribute) {
  Drive* entry = DriveAt(drive);
  if (entry == nullptr) return std::nullopt;
  int fd = DetailsDirectory(drive, *entry, dir);
  if (fd < 0) return std::nullopt;
  path_.assign(host_name);
  struct stat st;
  if (fstatat(fd, path_.c_str(), &st, 0) != 0) return std::nullopt;
  if ((attribute & kArchiveAttribute) != 0 && !S_ISREG(st.st_mode)) {
    // No longer a regular file (replaced since it was listed).
    attribute = static_cast<uint8_t>((attribute & ~kArchiveAttribute) | kSystemAttribute);
  }
  return DetailsOf(st, times_);
}

}  // namespace nameseek
