// The directories of a drive that its walk could not read for a cause of
// their own (a directory the user may not read): walked as empty, so the
// drive's list lacks their files, which the run says once it has ended.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace nameseek {

class UnreadableDirectories {
 public:
  // True when a directory whose read failed with `error` leaves the list
  // short with nothing else to say so: not one gone meanwhile (the tree
  // changed, the list is true), not one replaced by a link, not one of a
  // file system lost or a disk failing (noted as such), and not a failure
  // with no cause of its own.
  static bool Counts(int error);

  // Directory `dir` (below the drive's root) could not be read: `error`,
  // the errno of the read. Each directory counts once, the first one's
  // cause is the one said.
  void Failed(std::string_view dir, int error);

  // The note for the drive named `drive` (as "drive C: (/srv)") with root
  // `root`; none when every directory could be read.
  std::optional<std::string> Note(const std::string& drive, const std::string& root) const;

 private:
  std::set<std::string, std::less<>> failed_;
  std::string first_;
  int first_error_ = 0;
};

}  // namespace nameseek
