#include "linux_host/files/link_target.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nameseek {
namespace {

// As the kernel: a path that meets more links than this does not resolve.
constexpr int kMostLinks = 40;

// Directories a look keeps known, at most: enough for the places a tree's
// links lead to.
constexpr size_t kMostKnownDirectories = 1 << 14;

bool IsPathPrefix(std::string_view prefix, std::string_view path) {
  if (prefix == "/") return path.starts_with('/');
  return path.starts_with(prefix) && (path.size() == prefix.size() || path[prefix.size()] == '/');
}

bool OntoOneOf(std::string_view path, const std::vector<std::string>& mount_points) {
  for (const std::string& point : mount_points) {
    if (IsPathPrefix(point, path)) return true;
  }
  return false;
}

// True when `text` is names joined by "/", after a leading "/" or after
// "../" parts: no "." or empty name, and no ".." after a name. Every
// directory on the way to its target from a directory with no link on its
// path is then that directory's ancestor or a prefix of the target's path.
bool UpThenNames(std::string_view text) {
  if (text.empty() || text.back() == '/') return false;
  size_t start = text.starts_with('/') ? 1 : 0;
  bool names = start == 1;
  for (;;) {
    const size_t slash = text.find('/', start);
    const std::string_view part = text.substr(
        start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (part.empty() || part == ".") return false;
    if (part == "..") {
      if (names) return false;
    } else {
      names = true;
    }
    if (slash == std::string_view::npos) return names;
    start = slash + 1;
  }
}

// The text of link `path` (relative to `at`), into `text`.
bool ReadLinkText(int at, const char* path, std::string& text) {
  char buffer[PATH_MAX];
  const ssize_t length = readlinkat(at, path, buffer, sizeof buffer);
  if (length <= 0 || static_cast<size_t>(length) >= sizeof buffer) return false;
  text.assign(buffer, static_cast<size_t>(length));
  return true;
}

}  // namespace

std::string LexicallyNormal(std::string_view path) {
  std::vector<std::string_view> parts;
  std::string_view rest = path;
  while (!rest.empty()) {
    const size_t slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string normal;
  for (std::string_view part : parts) (normal += '/') += part;
  return normal.empty() ? "/" : normal;
}

bool LeadsOnto(std::string_view text, std::string_view dir,
               const std::vector<std::string>& mount_points) {
  if (mount_points.empty() || text.empty()) return false;
  const auto onto_a_hold = [&mount_points](const std::string& path) {
    for (const std::string& point : mount_points) {
      if (IsPathPrefix(point, path)) return true;
    }
    return false;
  };
  // The path resolved so far, and what is still to be resolved after it.
  std::string resolved;
  std::string rest(text);
  if (!text.starts_with('/')) resolved = LexicallyNormal(dir);
  if (resolved == "/") resolved.clear();
  int links = 0;
  while (!rest.empty()) {
    const size_t slash = rest.find('/');
    const std::string part = rest.substr(0, slash);
    rest = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      resolved.resize(resolved.empty() ? 0 : resolved.rfind('/'));
      continue;
    }
    const size_t before = resolved.size();
    (resolved += '/') += part;
    // Nothing on a file system that may hold is ever looked at.
    if (onto_a_hold(resolved)) return true;
    struct stat st;
    if (lstat(resolved.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) continue;
    // A link on the way (a link to a link, or a directory that is one):
    // its text takes its place.
    char target[PATH_MAX];
    const ssize_t length = readlink(resolved.c_str(), target, sizeof target);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof target || ++links > kMostLinks) {
      return false;
    }
    resolved.resize(target[0] == '/' ? 0 : before);
    rest = std::string(target, static_cast<size_t>(length)) + (rest.empty() ? "" : "/" + rest);
  }
  return onto_a_hold(resolved.empty() ? "/" : resolved);
}

bool LinkLook::Target(int dir_fd, const char* name, std::string_view dir,
                      const std::vector<std::string>& mount_points, struct stat& st) {
  if (!ReadLinkText(dir_fd, name, text_)) return false;
  if (UpThenNames(text_)) {
    target_ = text_.front() == '/' ? text_ : LexicallyNormal(std::string(dir) + "/" + text_);
    // Every directory on the way is a prefix of the target or above its
    // first name: a file system that may hold lies on the way only where
    // the target lies on it.
    if (OntoOneOf(target_, mount_points)) return false;
    const size_t slash = target_.rfind('/');
    const std::string_view parent =
        slash == 0 ? std::string_view("/") : std::string_view(target_).substr(0, slash);
    // No name on the way is a link: the directory's own path and those
    // above it hold none, and a directory looked at before none.
    const bool above_dir =
        parent == "/" ||
        (dir.starts_with(parent) && (dir.size() == parent.size() || dir[parent.size()] == '/'));
    if (above_dir || KnownDirectory(parent)) {
      // From the directory by the text itself, which the host resolves
      // along the same way without following the target.
      if (fstatat(dir_fd, text_.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
      if (!S_ISLNK(st.st_mode)) return true;
      // A link to a link: resolved name by name from here.
    }
  }
  return Resolve(text_, dir, mount_points, 0, st);
}

bool LinkLook::Resolve(std::string_view text, std::string_view dir,
                       const std::vector<std::string>& mount_points, int links, struct stat& st) {
  // The path resolved so far, and what is still to be resolved after it.
  std::string resolved;
  std::string rest(text);
  if (!text.starts_with('/')) resolved = LexicallyNormal(dir);
  if (resolved == "/") resolved.clear();
  while (!rest.empty()) {
    const size_t slash = rest.find('/');
    const std::string part = rest.substr(0, slash);
    rest = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      resolved.resize(resolved.empty() ? 0 : resolved.rfind('/'));
      continue;
    }
    const size_t before = resolved.size();
    (resolved += '/') += part;
    // Nothing on a file system that may hold is ever looked at.
    if (OntoOneOf(resolved, mount_points)) return false;
    const bool last = rest.find_first_not_of('/') == std::string::npos;
    if (!last && KnownDirectory(resolved)) continue;
    if (lstat(resolved.c_str(), &st) != 0) return false;  // leads nowhere
    if (S_ISLNK(st.st_mode)) {
      // A link on the way (a link to a link, or a directory that is one):
      // its text takes its place.
      std::string target;
      if (!ReadLinkText(AT_FDCWD, resolved.c_str(), target) || ++links > kMostLinks) return false;
      resolved.resize(target[0] == '/' ? 0 : before);
      rest = target + (rest.empty() ? "" : "/" + rest);
      continue;
    }
    if (last) return true;
    // What the host would find no directory in.
    if (!S_ISDIR(st.st_mode)) return false;
    NoteDirectory(resolved);
  }
  // The text ends in "." or "..": the target is the directory reached.
  if (resolved.empty()) resolved = "/";
  if (OntoOneOf(resolved, mount_points)) return false;
  return lstat(resolved.c_str(), &st) == 0;
}

bool LinkLook::KnownDirectory(std::string_view path) {
  key_.assign(path);
  return directories_.find(key_) != directories_.end();
}

void LinkLook::NoteDirectory(const std::string& path) {
  if (directories_.size() >= kMostKnownDirectories) directories_.clear();
  directories_.insert(path);
}

}  // namespace nameseek
