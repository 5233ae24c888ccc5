#include "linux_host/files/listing_reader.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <limits>

#include "code_page/code_page.h"

namespace nameseek {
namespace {

// The position ext4 gives the last record of a read that reaches the end
// of a directory, for a process with 64-bit directory positions.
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

void JoinPath(std::string_view dir, std::string_view name, std::string& out) {
  out.assign(dir);
  if (!out.empty()) out.push_back('/');
  out.append(name);
}

}  // namespace

// ext4 (ext2 and ext3 through the same driver) gives the last record of the
// read that reaches the end of an indexed directory (every directory of one
// block is read as one) the end's own position.
bool MarksDirectoryEnd(unsigned long type) { return type == EXT4_SUPER_MAGIC; }

ListingReader::ListingReader(size_t buffer_bytes) : buffer_bytes_(buffer_bytes) {}
ListingReader::~ListingReader() = default;

EntryDetails ListingReader::DetailsOf(const struct stat& st) {
  EntryDetails details;
  const DosDateTime when = times_.Of(st.st_mtim.tv_sec);
  details.date = when.date;
  details.time = when.time;
  details.size = S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
  details.read_only = (st.st_mode & S_IWUSR) == 0;
  return details;
}

bool ListingReader::Read(int fd, const DriveLayout& layout, std::string_view dir,
                         DirectoryListing& out) {
  if (!ReadEntries(fd, layout, dir, out)) {
    out.Clear();
    return false;
  }
  // Names that differ only in case upper-case alike; DOS names do not.
  out.MakeDosNamesDistinct();
  return true;
}

bool ListingReader::IsMountPoint(const DriveLayout& layout, std::string_view dir,
                                 std::string_view name) {
  JoinPath(dir, name, path_);
  return std::binary_search(layout.mount_points.begin(), layout.mount_points.end(), path_);
}

bool ListingReader::ReadEntries(int fd, const DriveLayout& layout, std::string_view dir,
                                DirectoryListing& out) {
  if (!buffer_) buffer_ = std::make_unique<char[]>(buffer_bytes_);
  const bool holds_mounts =
      std::binary_search(layout.holding_mounts.begin(), layout.holding_mounts.end(), dir);
  for (;;) {
    ssize_t got = getdents64(fd, buffer_.get(), buffer_bytes_);
    if (got < 0 && errno == EINTR) continue;
    Answered();
    if (got < 0) return false;
    if (got == 0) return true;
    const struct dirent64* last = nullptr;
    for (ssize_t pos = 0; pos < got;) {
      const auto* record = reinterpret_cast<const struct dirent64*>(buffer_.get() + pos);
      const std::string_view name(record->d_name, NameLength(*record));
      const bool mount_point = holds_mounts && IsMountPoint(layout, dir, name);
      AddEntry(fd, layout, dir, name, record->d_type, mount_point, out);
      last = record;
      pos += record->d_reclen;
    }
    // A read that reached the end says so: the read that would only find
    // nothing more is saved. (A read cut short, by a full buffer, a signal
    // or a freeze, leaves the position of the next entry there instead.)
    if (layout.marks_directory_end && last != nullptr && last->d_off == kExt4DirectoryEnd) {
      return true;
    }
  }
}

bool ListingReader::LinkTarget(int fd, const DriveLayout& layout, std::string_view dir,
                               const char* name, struct stat& st) {
  if (layout.mounts_that_may_hold.empty()) {
    const int followed = fstatat(fd, name, &st, 0);
    Answered();
    return followed == 0;
  }
  link_dir_ = layout.root;
  if (!dir.empty()) {
    if (link_dir_ != "/") link_dir_ += '/';
    link_dir_ += dir;
  }
  const bool target = links_.Target(fd, name, link_dir_, layout.mounts_that_may_hold, st);
  Answered();
  return target;
}

void ListingReader::AddEntry(int fd, const DriveLayout& layout, std::string_view dir,
                             std::string_view name, unsigned char type, bool mount_point,
                             DirectoryListing& out) {
  if (name == "." || name == "..") return;
  uint8_t attribute = name[0] == '.' ? kAttrHidden : 0;
  std::optional<EntryDetails> details;
  if (mount_point) {
    // Known from the mount table: never looked at, since a look would ask
    // the file system mounted there.
    attribute |= type == DT_DIR || type == DT_UNKNOWN ? kAttrDirectory : kAttrSystem;
  } else {
    switch (type) {
      case DT_DIR:
        attribute |= kAttrDirectory;
        break;
      case DT_REG:
        attribute |= kAttrArchive;
        break;
      case DT_WHT:
        return;
      case DT_LNK:
      case DT_UNKNOWN: {
        // Only here is the entry looked at closer. `name` ends in a NUL
        // byte inside the read buffer.
        struct stat st;
        bool link = type == DT_LNK;
        if (!link) {
          const int looked = fstatat(fd, name.data(), &st, AT_SYMLINK_NOFOLLOW);
          Answered();
          if (looked != 0) return;  // gone
          link = S_ISLNK(st.st_mode);
        }
        // A target that may never answer is not looked at: passed over,
        // as a dangling link is.
        if (link && !LinkTarget(fd, layout, dir, name.data(), st)) return;
        if (S_ISREG(st.st_mode)) {
          attribute |= kAttrArchive;
          details = DetailsOf(st);
        } else if (S_ISDIR(st.st_mode) && !link) {
          attribute |= kAttrDirectory;
        } else {
          attribute |= kAttrSystem;
        }
        break;
      }
      default:  // devices, FIFOs, sockets
        attribute |= kAttrSystem;
        break;
    }
  }
  if (!HoldsBackslash(name)) {
    out.AddUpperCased(name, attribute, details);
    return;
  }
  // A DOS path names one entry: a name holding "\" must not read as a
  // path of two names.
  DosNameShowingBackslash(name, dos_name_);
  out.Add(name, dos_name_, attribute, details);
}

}  // namespace nameseek
