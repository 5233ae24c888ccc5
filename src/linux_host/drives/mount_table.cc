// Reading the mount table and choosing the mounts that are drives.
#include "linux_host/drives/mount_table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <optional>

#include "linux_host/process/answer_within.h"

namespace nameseek {
namespace {

constexpr size_t kMostDrives = 24;  // C: to Z:

// Decodes the octal escapes (\040 for a blank, \011, \012, \134) with which
// the kernel writes white space and backslashes in mount table fields.
std::string DecodeField(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (size_t i = 0; i < field.size(); ++i) {
    auto is_octal = [&](size_t at) { return field[at] >= '0' && field[at] <= '7'; };
    if (field[i] == '\\' && i + 3 < field.size() && is_octal(i + 1) && is_octal(i + 2) &&
        is_octal(i + 3)) {
      int value = (field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0');
      out.push_back(static_cast<char>(value));
      i += 3;
    } else {
      out.push_back(field[i]);
    }
  }
  return out;
}

// Splits a line at blanks into its fields.
std::vector<std::string_view> SplitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t pos = 0;
  while (pos < line.size()) {
    size_t start = line.find_first_not_of(' ', pos);
    if (start == std::string_view::npos) break;
    size_t end = line.find(' ', start);
    if (end == std::string_view::npos) end = line.size();
    fields.push_back(line.substr(start, end - start));
    pos = end;
  }
  return fields;
}

bool ParseNumber(std::string_view text, uint32_t& value) {
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

bool ParseDevice(std::string_view text, uint32_t& major, uint32_t& minor) {
  size_t colon = text.find(':');
  if (colon == std::string_view::npos) return false;
  auto [end_major, error_major] = std::from_chars(text.data(), text.data() + colon, major);
  auto [end_minor, error_minor] =
      std::from_chars(text.data() + colon + 1, text.data() + text.size(), minor);
  return error_major == std::errc() && end_major == text.data() + colon &&
         error_minor == std::errc() && end_minor == text.data() + text.size();
}

// One mountinfo line: id, parent id, major:minor, root, mount point,
// options, optional fields ended by "-", type, source, super options.
bool ParseMountLine(std::string_view line, Mount& mount) {
  std::vector<std::string_view> fields = SplitFields(line);
  if (fields.size() < 7) return false;
  size_t separator = 6;
  while (separator < fields.size() && fields[separator] != "-") ++separator;
  if (separator + 2 >= fields.size()) return false;
  if (!ParseNumber(fields[0], mount.id) || !ParseNumber(fields[1], mount.parent_id)) return false;
  if (!ParseDevice(fields[2], mount.major, mount.minor)) return false;
  mount.root = DecodeField(fields[3]);
  mount.mount_point = DecodeField(fields[4]);
  mount.type = DecodeField(fields[separator + 1]);
  mount.source = DecodeField(fields[separator + 2]);
  return true;
}

bool IsPathPrefix(std::string_view prefix, std::string_view path) {
  if (prefix == "/") return path.starts_with('/');
  return path.starts_with(prefix) && (path.size() == prefix.size() || path[prefix.size()] == '/');
}

// Whether a mount of this kind counts as a drive of the machine.
bool HoldsUserFiles(const Mount& mount) {
  switch (ClassifyFileSystem(mount.type)) {
    case FileSystemClass::kLocal:
    case FileSystemClass::kRemote:
    case FileSystemClass::kDisc:
      return true;
    case FileSystemClass::kUnknown:
      return mount.source.starts_with("/dev/");
    case FileSystemClass::kNotADrive:
      return false;
  }
  return false;
}

const Mount* MountWithId(const std::vector<Mount>& mounts, uint32_t id) {
  for (const Mount& mount : mounts) {
    if (mount.id == id) return &mount;
  }
  return nullptr;
}

// Covered: another mount (other than `except`) stands on the same point
// on top of it, or beside it, on the same parent, at a directory above
// its point, so that its point leads into that other mount instead.
bool Covered(const std::vector<Mount>& mounts, const Mount& mount, const Mount* except) {
  for (const Mount& other : mounts) {
    if (&other == &mount || &other == except) continue;
    bool on_top = other.parent_id == mount.id && other.mount_point == mount.mount_point;
    bool above = other.parent_id == mount.parent_id && other.mount_point != mount.mount_point &&
                 IsPathPrefix(other.mount_point, mount.mount_point);
    if (on_top || above) return true;
  }
  return false;
}

// Reachable: neither it nor a mount it is mounted on is covered.
bool Reachable(const std::vector<Mount>& mounts, const Mount& mount) {
  const Mount* child = nullptr;
  const Mount* at = &mount;
  for (size_t depth = 0; at != nullptr && depth <= mounts.size(); ++depth) {
    if (Covered(mounts, *at, child)) return false;
    if (at->parent_id == at->id) return true;
    child = at;
    at = MountWithId(mounts, at->parent_id);
  }
  return true;
}

bool SameFileSystem(const Mount& a, const Mount& b) {
  return a.major == b.major && a.minor == b.minor;
}

// `path` below `prefix` (IsPathPrefix holds), "" for `prefix` itself.
std::string_view Below(std::string_view prefix, std::string_view path) {
  if (path.size() <= prefix.size()) return {};
  return path.substr(prefix == "/" ? 1 : prefix.size() + 1);
}

std::string Joined(std::string_view dir, std::string_view below) {
  std::string path(dir);
  if (below.empty()) return path;
  if (path.back() != '/') path += '/';
  path += below;
  return path;
}

// True when the files of `mount` can be reached through `shown`, another
// mount of the same file system: `mount`'s root lies in the part of it
// that `shown` shows, at a place where no other mount covers it.
bool ReachableThrough(const std::vector<Mount>& mounts, const Mount& mount, const Mount& shown) {
  if (&mount == &shown || !SameFileSystem(mount, shown) || !IsPathPrefix(shown.root, mount.root)) {
    return false;
  }
  const std::string place = Joined(shown.mount_point, Below(shown.root, mount.root));
  return MountHolding(mounts, place) == &shown;
}

// Where the files of `mount`, reachable through `shown`, lie in it.
std::string PlaceIn(const Mount& mount, const Mount& shown) {
  return Joined(shown.mount_point, Below(shown.root, mount.root));
}

// True when `shown`, which reaches the files of `mount`, shows every one of
// them: nothing is mounted over a place in that part where nothing is
// mounted over the same place of `mount` itself. (`mount` itself, mounted
// inside the part it shows, covers only what its own mount point held.)
bool ShowsAllOf(const std::vector<Mount>& mounts, const Mount& mount, const Mount& shown) {
  const std::string place = PlaceIn(mount, shown);
  const std::vector<std::string> covered_there = MountPointsBelow(mounts, place);
  if (covered_there.empty()) return true;
  const std::vector<std::string> covered_here = MountPointsBelow(mounts, mount.mount_point);
  for (const std::string& point : covered_there) {
    if (IsPathPrefix(mount.mount_point, Joined(place, point))) continue;
    if (std::find(covered_here.begin(), covered_here.end(), point) == covered_here.end()) {
      return false;
    }
  }
  return true;
}

bool CouldBeDrive(const std::vector<Mount>& mounts, const Mount& mount) {
  return HoldsUserFiles(mount) && Reachable(mounts, mount);
}

// True when `shown` can be reached through `mount` and every file of it
// is shown there.
bool ShowsWhole(const std::vector<Mount>& mounts, const Mount& shown, const Mount& mount) {
  return ReachableThrough(mounts, shown, mount) && ShowsAllOf(mounts, shown, mount);
}

// True when some other mount that is C: or could be a drive shows the
// files of `mount` and is to be their drive: the root's mount always, else
// one that `mount` does not show whole as well (a mount of it inside
// itself covers a place there), or the first in table order of two that
// show each other whole.
bool ShownByAnother(const std::vector<Mount>& mounts, size_t index, const Mount* root) {
  const Mount& mount = mounts[index];
  for (size_t i = 0; i < mounts.size(); ++i) {
    const Mount& other = mounts[i];
    // The device first: it rules out almost every pair, at no cost.
    if (i == index || !SameFileSystem(mount, other)) continue;
    if (&other != root && !CouldBeDrive(mounts, other)) continue;
    if (!ShowsWhole(mounts, mount, other)) continue;
    if (&other == root || i < index || !ShowsWhole(mounts, other, mount)) return true;
  }
  return false;
}

}  // namespace

std::vector<Mount> ParseMountInfo(std::string_view text) {
  std::vector<Mount> mounts;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    Mount mount;
    if (ParseMountLine(text.substr(pos, end - pos), mount)) mounts.push_back(std::move(mount));
    pos = end + 1;
  }
  return mounts;
}

std::vector<Mount> ReadMountTable() {
  int fd = open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string text;
  char buffer[65536];
  for (;;) {
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(buffer, static_cast<size_t>(got));
  }
  close(fd);
  return ParseMountInfo(text);
}

const Mount* MountHolding(const std::vector<Mount>& mounts, std::string_view path) {
  const Mount* best = nullptr;
  for (const Mount& mount : mounts) {
    if (!IsPathPrefix(mount.mount_point, path) || !Reachable(mounts, mount)) continue;
    if (best == nullptr || mount.mount_point.size() >= best->mount_point.size()) best = &mount;
  }
  return best;
}

bool IsDirectoryOrUnknown(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return true;
  return S_ISDIR(st.st_mode);
}

bool MayBeDirectory(const std::string& path) {
  const std::optional<bool> answer =
      AnswerWithin<bool>(kDriveAnswerDeadline, [&path] { return IsDirectoryOrUnknown(path); });
  return answer.value_or(true);
}

std::vector<MountedDrive> MountedDrives(const std::vector<Mount>& mounts,
                                        const IsDirectoryFunction& is_directory) {
  std::vector<MountedDrive> drives;
  // The mount of each drive, where there is one.
  std::vector<const Mount*> drive_mounts;
  // C: is the root file system, whatever its type (an overlay or a memory
  // file system as the root still holds the system's files).
  const Mount* root = MountHolding(mounts, "/");
  drives.push_back({"/", root != nullptr ? DriveKindOf(root->type) : DriveKind::kLocal, {}});
  drive_mounts.push_back(root);
  for (size_t i = 0; i < mounts.size() && drives.size() < kMostDrives; ++i) {
    const Mount& mount = mounts[i];
    if (mount.mount_point == "/" || !CouldBeDrive(mounts, mount)) continue;
    if (ShownByAnother(mounts, i, root)) continue;
    // The root of a whole file system is a directory; a part may be a file.
    if (mount.root != "/" && !is_directory(mount.mount_point)) continue;
    drives.push_back({mount.mount_point, DriveKindOf(mount.type), {}});
    drive_mounts.push_back(&mount);
  }
  // A drive whose files another drive shows as well, C: or one that is
  // not shown whole there, keeps them: the other leaves that part to it.
  for (size_t shows = 0; shows < drives.size(); ++shows) {
    const Mount* shower = drive_mounts[shows];
    if (shower == nullptr) continue;
    for (size_t kept = 0; kept < drives.size(); ++kept) {
      const Mount* keeper = drive_mounts[kept];
      if (keeper == nullptr || kept == shows || !SameFileSystem(*keeper, *shower) ||
          !ReachableThrough(mounts, *keeper, *shower)) {
        continue;
      }
      const std::string place = PlaceIn(*keeper, *shower);
      if (place == shower->mount_point) continue;  // the same part: not both drives
      drives[shows].shown_by_another.emplace_back(Below(shower->mount_point, place));
    }
  }
  return drives;
}

std::vector<std::string> MountPointsOfType(const std::vector<Mount>& mounts,
                                           bool (*type_matches)(std::string_view type),
                                           std::string_view except) {
  const Mount* own = MountHolding(mounts, except);
  std::vector<std::string> points;
  for (const Mount& mount : mounts) {
    if (&mount == own || !type_matches(mount.type) || !Reachable(mounts, mount)) continue;
    points.push_back(mount.mount_point);
  }
  return points;
}

std::vector<std::string> MountPointsBelow(const std::vector<Mount>& mounts, std::string_view root) {
  std::vector<std::string> points;
  for (const Mount& mount : mounts) {
    if (mount.mount_point.size() <= root.size() || !IsPathPrefix(root, mount.mount_point)) continue;
    if (!Reachable(mounts, mount)) continue;
    points.emplace_back(Below(root, mount.mount_point));
  }
  return points;
}

}  // namespace nameseek
