// Reading host directories as DOS directories.
#include "linux_host/files/host_directory_source.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <linux/magic.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "linux_host/files/dos_time.h"

namespace nameseek {
namespace {

// Large enough that most directories come in one read.
constexpr size_t kReadBufferBytes = 256 * 1024;
// Paths longer than this are opened a piece at a time.
constexpr size_t kLongestDirectPath = PATH_MAX - 1;
constexpr size_t kLongestPiece = PATH_MAX / 2;

constexpr int kListFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
constexpr int kLookFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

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

// File systems that give every directory of a mount the device of the
// mount's root (unlike btrfs subvolumes, or network file systems that
// mount more below a directory when it is entered).
bool KeepsOneDevicePerMount(unsigned long type) {
  switch (type) {
    case EXT4_SUPER_MAGIC:  // also ext2 and ext3
    case XFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case RAMFS_MAGIC:
    case F2FS_SUPER_MAGIC:
    case MSDOS_SUPER_MAGIC:
    case EXFAT_SUPER_MAGIC:
    case ISOFS_SUPER_MAGIC:
    case UDF_SUPER_MAGIC:
    case SQUASHFS_MAGIC:
    case EROFS_SUPER_MAGIC_V1:
      return true;
    default:
      return false;
  }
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

}  // namespace

HostDirectorySource::HostDirectorySource() = default;

HostDirectorySource::~HostDirectorySource() { CloseIfOpen(details_fd_); }

void HostDirectorySource::SetDrive(int drive, std::string root) {
  if (drive < 1 || drive > 26) return;
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  Drive& entry = drives_[drive];
  entry = Drive{};
  entry.present = true;
  entry.root = std::move(root);
  if (details_drive_ == drive) CloseIfOpen(details_fd_);
  if (open_drive_ == drive) open_path_.Clear();
}

HostDirectorySource::Drive* HostDirectorySource::DriveAt(int drive) {
  if (drive < 1 || drive > 26 || !drives_[drive].present) return nullptr;
  return &drives_[drive];
}

bool HostDirectorySource::KnowRootDevice(Drive& drive) {
  if (drive.device_known) return true;
  struct stat st;
  if (stat(drive.root.c_str(), &st) != 0) return false;
  drive.device = st.st_dev;
  drive.device_known = true;
  return true;
}

int HostDirectorySource::OpenOnce(int at, const char* path, Drive& drive, int flags) {
  // The program never changes a drive, not even the access times of the
  // directories it reads, where the host lets it say so.
  if ((flags & O_PATH) == 0 && drive.use_noatime) {
    int fd = openat(at, path, flags | O_NOATIME);
    if (fd >= 0 || errno != EPERM) return fd;
    drive.use_noatime = false;  // not the owner: the host does not allow it
  }
  return openat(at, path, flags);
}

int HostDirectorySource::OpenDirectory(Drive& drive, std::string_view dir, int flags) {
  // The last name is not followed: a link to a directory is never entered.
  if (!dir.empty()) flags |= O_NOFOLLOW;
  path_.assign(drive.root);
  if (!dir.empty()) {
    if (path_.back() != '/') path_.push_back('/');
    path_.append(dir);
  }
  if (path_.size() <= kLongestDirectPath) {
    int fd = OpenOnce(AT_FDCWD, path_.c_str(), drive, flags);
    if (fd >= 0 || errno != ENAMETOOLONG) return fd;
  }
  return OpenLongPath(drive, dir, flags);
}

// Opens a directory whose path is too long for one call: from the root, a
// piece of the path at a time.
int HostDirectorySource::OpenLongPath(Drive& drive, std::string_view dir, int flags) {
  int at = open(drive.root.c_str(), kLookFlags);
  size_t pos = 0;
  while (at >= 0 && pos < dir.size()) {
    size_t end = pos;
    while (end < dir.size()) {
      size_t slash = dir.find('/', end + 1);
      if (slash == std::string_view::npos) slash = dir.size();
      if (slash - pos > kLongestPiece && end > pos) break;
      end = slash;
    }
    path_.assign(dir.substr(pos, end - pos));
    bool last = end >= dir.size();
    int next = OpenOnce(at, path_.c_str(), drive, last ? flags : kLookFlags | O_NOFOLLOW);
    int saved = errno;
    close(at);
    errno = saved;
    at = next;
    pos = end + 1;
  }
  return at;
}

int HostDirectorySource::OpenWithinMount(int at, const char* path, Drive& drive, int flags) {
  struct open_how how {};
  how.flags = static_cast<uint64_t>(flags | (drive.use_noatime ? O_NOATIME : 0));
  how.resolve = RESOLVE_NO_XDEV;
  return static_cast<int>(syscall(SYS_openat2, at, path, &how, sizeof how));
}

int HostDirectorySource::OpenForListing(int drive, Drive& entry, std::string_view dir,
                                        bool& same_device) {
  same_device = false;
  if (open_drive_ != drive) {
    open_path_.Clear();
    open_drive_ = drive;
  }
  const OpenPath::Start start = open_path_.StartFor(dir);
  if (start.fd < 0) return OpenDirectory(entry, dir, kListFlags);
  // The last name is not followed: a link to a directory is never entered.
  const int flags = kListFlags | O_NOFOLLOW;
  path_.assign(start.rest);
  if (entry.one_device_per_mount && within_mount_usable_) {
    const int fd = OpenWithinMount(start.fd, path_.c_str(), entry, flags);
    if (fd >= 0) {
      same_device = true;
      return fd;
    }
    if (errno == ENOSYS) within_mount_usable_ = false;
    // Any other failure (another mount on the way, a missing name) is
    // settled by the plain open.
  }
  int fd = OpenOnce(start.fd, path_.c_str(), entry, flags);
  if (fd >= 0 || errno != ENAMETOOLONG) return fd;
  return OpenLongPath(entry, dir, flags);
}

bool HostDirectorySource::ReadDirectory(int drive, std::string_view dir, DirectoryListing& out) {
  Drive* entry = DriveAt(drive);
  if (entry == nullptr) return false;
  if (!dir.empty() && !KnowRootDevice(*entry)) return false;
  bool same_device = false;
  int fd = OpenForListing(drive, *entry, dir, same_device);
  if (fd < 0 && errno == EMFILE) {
    // Descriptors dropped from the path wait to be closed together.
    open_path_.CloseDropped();
    fd = OpenForListing(drive, *entry, dir, same_device);
  }
  if (fd < 0) return false;
  if (!same_device) {
    struct stat st;
    if (fstat(fd, &st) != 0) {
      close(fd);
      return false;
    }
    if (dir.empty()) {
      entry->device = st.st_dev;
      entry->device_known = true;
      const unsigned long type = FileSystemType(fd);
      entry->one_device_per_mount = KeepsOneDevicePerMount(type);
      entry->marks_directory_end = MarksDirectoryEnd(type);
    } else if (st.st_dev != entry->device) {
      // A mount point: that file system is a drive of its own, or none.
      close(fd);
      return true;
    }
  }
  // Every directory listed lies on the root's file system.
  if (!ReadEntries(fd, entry->marks_directory_end, out)) {
    close(fd);
    out.Clear();
    return false;
  }
  // Names that differ only in case upper-case alike; DOS names do not.
  out.MakeDosNamesDistinct();
  // The directory's subdirectories are opened from it next, and the
  // details asked next are mostly of its entries.
  if (!open_path_.Push(dir, fd)) KeepForDetails(drive, dir, fd);
  return true;
}

bool HostDirectorySource::ReadEntries(int fd, bool marks_directory_end, DirectoryListing& out) {
  if (!buffer_) buffer_ = std::make_unique<char[]>(kReadBufferBytes);
  for (;;) {
    ssize_t got = getdents64(fd, buffer_.get(), kReadBufferBytes);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    const struct dirent64* last = nullptr;
    for (ssize_t pos = 0; pos < got;) {
      const auto* record = reinterpret_cast<const struct dirent64*>(buffer_.get() + pos);
      AddEntry(fd, std::string_view(record->d_name, NameLength(*record)), record->d_type, out);
      last = record;
      pos += record->d_reclen;
    }
    // A read that reached the end says so: the read that would only find
    // nothing more is saved. (A read cut short, by a full buffer, a signal
    // or a freeze, leaves the position of the next entry there instead.)
    if (marks_directory_end && last != nullptr && last->d_off == kExt4DirectoryEnd) return true;
  }
}

void HostDirectorySource::AddEntry(int fd, std::string_view name, unsigned char type,
                                   DirectoryListing& out) {
  if (name == "." || name == "..") return;
  const uint8_t hidden = name[0] == '.' ? kHiddenAttribute : 0;
  switch (type) {
    case DT_DIR:
      out.AddUpperCased(name, kDirectoryAttribute | hidden);
      return;
    case DT_REG:
      out.AddUpperCased(name, kArchiveAttribute | hidden);
      return;
    case DT_LNK:
    case DT_UNKNOWN:
      break;
    case DT_WHT:
      return;
    default:  // devices, FIFOs, sockets
      out.AddUpperCased(name, kSystemAttribute | hidden);
      return;
  }
  // Only here is the entry looked at closer. `name` ends in a NUL byte
  // inside the read buffer.
  struct stat st;
  bool link = type == DT_LNK;
  if (fstatat(fd, name.data(), &st, link ? 0 : AT_SYMLINK_NOFOLLOW) != 0) return;  // dangling
  if (!link && S_ISLNK(st.st_mode)) {
    link = true;
    if (fstatat(fd, name.data(), &st, 0) != 0) return;  // dangling
  }
  if (S_ISREG(st.st_mode)) {
    out.AddUpperCased(name, kArchiveAttribute | hidden, DetailsOf(st, times_));
  } else if (S_ISDIR(st.st_mode) && !link) {
    out.AddUpperCased(name, kDirectoryAttribute | hidden);
  } else {
    out.AddUpperCased(name, kSystemAttribute | hidden);
  }
}

void HostDirectorySource::KeepForDetails(int drive, std::string_view dir, int fd) {
  CloseIfOpen(details_fd_);
  details_fd_ = fd;
  details_drive_ = drive;
  details_dir_.assign(dir);
}

int HostDirectorySource::DetailsDirectory(int drive, Drive& entry, std::string_view dir) {
  if (open_drive_ == drive) {
    if (const int kept = open_path_.Find(dir); kept >= 0) return kept;
  }
  if (details_fd_ >= 0 && details_drive_ == drive && details_dir_ == dir) return details_fd_;
  int fd = OpenDirectory(entry, dir, kLookFlags);
  if (fd < 0) return -1;
  KeepForDetails(drive, dir, fd);
  return fd;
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
