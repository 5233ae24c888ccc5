/*
 * Gathers the directories a walk could not read and words them as one note. Failed drops repeats
 * and the errors that Counts rejects. Note then takes the number from the set, and the name and
 * cause from the first failure kept.
 */
#include "linux_host/drives/unreadable_directories.h"

#include <cerrno>
#include <cstring>

#include "linux_host/files/file_system_gone.h"

namespace nameseek {

bool UnreadableDirectories::Counts(int error) {
  switch (error) {
    case 0:
    case ENOENT:   // removed meanwhile
    case ENOTDIR:  // replaced by a file meanwhile
    case ELOOP:    // replaced by a link, which is never followed
    case EXDEV:    // a mount point, empty on purpose
      return false;
    default:
      return !IsLostFileSystemError(error);
  }
}

void UnreadableDirectories::Failed(std::string_view dir, int error) {
  if (!Counts(error) || failed_.find(dir) != failed_.end()) return;
  // The set is sorted by name, so the first failure is kept apart: b followed by a leaves b in
  // first_.
  if (failed_.empty()) {
    first_.assign(dir);
    first_error_ = error;
  }
  failed_.emplace(dir);
}

std::optional<std::string> UnreadableDirectories::Note(const std::string& drive,
                                                       const std::string& root) const {
  if (failed_.empty()) return std::nullopt;
  std::string first = root;
  // An empty name is the root itself and adds nothing; root / with etc gives /etc, without a
  // doubled slash.
  if (!first_.empty()) {
    if (first.empty() || first.back() != '/') first += '/';
    first += first_;
  }
  const std::string cause = std::string(" (") + strerror(first_error_) + ")";
  if (failed_.size() == 1) {
    return drive + ": 1 directory could not be read" + cause + ", " + first +
           ": its files are not listed";
  }
  return drive + ": " + std::to_string(failed_.size()) + " directories could not be read" + cause +
         ", the first " + first + ": their files are not listed";
}

}  // namespace nameseek
