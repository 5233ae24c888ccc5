// The directories on the current path of a walk below one drive's root,
// kept open, so that the next directory is opened from its parent by its
// one name: the host then looks up one name, not the whole path. As many
// are kept as the descriptor budget allows; a directory whose parent is not
// kept is opened from its nearest kept ancestor.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "linux_host/files/descriptor_batch.h"

namespace nameseek {

class OpenPath {
 public:
  // The most directories kept at once when the descriptor limit allows.
  static constexpr size_t kMostLevels = 64;

  OpenPath() = default;
  ~OpenPath();
  OpenPath(const OpenPath&) = delete;
  OpenPath& operator=(const OpenPath&) = delete;

  // How many directories may be kept at once (at least 1).
  void SetBudget(size_t most) { budget_ = most < 1 ? 1 : most; }
  size_t budget() const { return budget_; }

  // Where directory `dir` (host names joined by "/" below the root, empty
  // for the root) is opened from: the descriptor of the deepest kept
  // directory that `dir` lies below, and the rest of `dir` from there;
  // `fd` is -1 when none is kept (and `rest` is all of `dir`).
  struct Start {
    int fd;
    std::string_view rest;
  };
  // Drops the kept directories that do not lead to `dir` (`dir` itself
  // among them) and gives the start for `dir`. The descriptors dropped are
  // closed a batch at a time, by Clear at the latest.
  Start StartFor(std::string_view dir);

  // The start for `dir` as StartFor gives it, the kept directories left
  // as they are.
  Start NearestFor(std::string_view dir) const;

  // Keeps `fd`, the descriptor of directory `dir`, which lies below every
  // directory kept (as after StartFor(dir)). The descriptor is closed with
  // its directory. When the budget is spent, the shallowest kept directory
  // but the first gives its place up (a walk works deepest first).
  void Push(std::string_view dir, int fd);

  // The descriptor of directory `dir` when it is kept, else -1.
  int Find(std::string_view dir) const;

  // Closes every kept directory, and every one dropped.
  void Clear();
  // Gives back one descriptor when descriptors run short: the dropped ones
  // waiting to be closed first, else the shallowest kept directory but the
  // first. False when there is nothing left to give.
  bool GiveBackOne();
  // How many directories are kept.
  size_t kept() const { return levels_.size(); }

 private:
  struct Level {
    int fd;
    size_t end;  // where the directory's path ends in path_
  };
  // Closes the levels from `count` on.
  void CutTo(size_t count);
  // Closes level `i`, keeping the others as they are.
  void DropLevel(size_t i);

  std::vector<Level> levels_;
  DescriptorBatch dropped_;
  size_t budget_ = kMostLevels;
  // The deepest kept directory's path; each level's path is a prefix.
  std::string path_;
};

}  // namespace nameseek
