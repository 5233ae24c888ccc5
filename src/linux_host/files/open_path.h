// The directories on the current path of a walk below one drive's root,
// kept open, so that the next directory is opened from its parent by its
// one name: the host then looks up one name, not the whole path.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "linux_host/files/descriptor_batch.h"

namespace nameseek {

class OpenPath {
 public:
  // The deepest directory kept: a walk deeper than this opens the
  // directories below it by more than one name.
  static constexpr size_t kMostLevels = 64;

  OpenPath() = default;
  ~OpenPath();
  OpenPath(const OpenPath&) = delete;
  OpenPath& operator=(const OpenPath&) = delete;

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

  // Keeps `fd`, the descriptor of directory `dir`, which lies below every
  // directory kept (as after StartFor(dir)). The descriptor is closed with
  // its directory. False, and `fd` left to the caller, when kMostLevels
  // directories are kept already.
  bool Push(std::string_view dir, int fd);

  // The descriptor of directory `dir` when it is kept, else -1.
  int Find(std::string_view dir) const;

  // Closes every kept directory, and every one dropped.
  void Clear();
  // Closes the descriptors dropped so far (when descriptors run short).
  void CloseDropped() { dropped_.Flush(); }

 private:
  struct Level {
    int fd;
    size_t end;  // where the directory's path ends in path_
  };
  // Closes the levels from `count` on.
  void CutTo(size_t count);

  std::vector<Level> levels_;
  DescriptorBatch dropped_;
  // The deepest kept directory's path; each level's path is a prefix.
  std::string path_;
};

}  // namespace nameseek
