/*
 * Maintains a stack of open directory descriptors, deepest last, whose paths are all prefixes of
 * one string, so a level stores only where its prefix ends. StartFor trims the stack to ancestors
 * of the next directory, and Push may then add that directory. Trimmed descriptors wait in a batch
 * that Clear and GiveBackOne flush.
 */
#include "linux_host/files/open_path.h"

#include <unistd.h>

namespace nameseek {
namespace {

// True when `dir` lies below the directory whose path is `above`.
bool LiesBelow(std::string_view dir, std::string_view above) {
  if (above.empty()) return !dir.empty();
  // The "/" test keeps "usr/sharex" from counting as below "usr/share": the character at index 9
  // is "x".
  return dir.size() > above.size() && dir[above.size()] == '/' && dir.starts_with(above);
}

}  // namespace

OpenPath::~OpenPath() { Clear(); }

OpenPath::Start OpenPath::StartFor(std::string_view dir) {
  size_t keep = levels_.size();
  while (keep > 0 && !LiesBelow(dir, std::string_view(path_).substr(0, levels_[keep - 1].end))) {
    --keep;
  }
  CutTo(keep);
  if (keep == 0) return Start{-1, dir};
  const size_t end = levels_.back().end;
  // The root's path is empty: what follows it has no "/" to skip.
  const bool root = end == 0;
  // For "usr/share/doc" under "usr/share", `end` is 9 and the rest starts at 10, giving "doc".
  return Start{levels_.back().fd, dir.substr(root ? 0 : end + 1)};
}

OpenPath::Start OpenPath::NearestFor(std::string_view dir) const {
  for (size_t i = levels_.size(); i-- > 0;) {
    const size_t end = levels_[i].end;
    if (LiesBelow(dir, std::string_view(path_).substr(0, end))) {
      return Start{levels_[i].fd, dir.substr(end == 0 ? 0 : end + 1)};
    }
  }
  return Start{-1, dir};
}

void OpenPath::Push(std::string_view dir, int fd) {
  if (levels_.size() >= budget_) {
    if (levels_.size() > 1) {
      DropLevel(1);
    } else {
      DropLevel(0);
    }
  }
  // Assigned after the drop, which clears path_ when it empties the stack.
  path_.assign(dir);
  levels_.push_back(Level{fd, dir.size()});
}

int OpenPath::Find(std::string_view dir) const {
  if (!std::string_view(path_).starts_with(dir)) return -1;
  for (size_t i = levels_.size(); i-- > 0;) {
    if (levels_[i].end == dir.size()) return levels_[i].fd;
    // Ends grow with depth, so no shallower level can match.
    if (levels_[i].end < dir.size()) break;
  }
  return -1;
}

void OpenPath::Clear() {
  CutTo(0);
  dropped_.Flush();
}

bool OpenPath::GiveBackOne() {
  if (dropped_.waiting() > 0) {
    dropped_.Flush();
    return true;
  }
  if (levels_.size() < 2) return false;
  // Closed at once, since batching it could leave the descriptor open.
  close(levels_[1].fd);
  levels_.erase(levels_.begin() + 1);
  return true;
}

void OpenPath::DropLevel(size_t i) {
  dropped_.Close(levels_[i].fd);
  levels_.erase(levels_.begin() + static_cast<std::ptrdiff_t>(i));
  if (levels_.empty()) path_.clear();
}

void OpenPath::CutTo(size_t count) {
  while (levels_.size() > count) {
    dropped_.Close(levels_.back().fd);
    levels_.pop_back();
  }
  path_.resize(levels_.empty() ? 0 : levels_.back().end);
}

}  // namespace nameseek
