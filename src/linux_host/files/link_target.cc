#include "linux_host/files/link_target.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nameseek {
namespace {

// As the kernel: a path that meets more links than this does not resolve.
constexpr int kMostLinks = 40;

bool IsPathPrefix(std::string_view prefix, std::string_view path) {
  if (prefix == "/") return path.starts_with('/');
  return path.starts_with(prefix) && (path.size() == prefix.size() || path[prefix.size()] == '/');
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

}  // namespace nameseek
