#include "linux_host/files/link_target.h"

namespace nameseek {
namespace {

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
  std::string target;
  if (!text.starts_with('/')) {
    target.assign(dir);
    target += '/';
  }
  target += text;
  const std::string normal = LexicallyNormal(target);
  for (const std::string& point : mount_points) {
    if (IsPathPrefix(point, normal)) return true;
  }
  return false;
}

}  // namespace nameseek
