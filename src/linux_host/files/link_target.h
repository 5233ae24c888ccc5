// Where a symbolic link leads, known from its text (and the texts of the
// links it leads through), never from a look at its target. The walk looks
// at a link's target to tell a directory from a file, and a target on a
// file system whose server has stopped would hold the walk there for
// ever: a link whose text leads onto such a file system (by the mount
// table, without a look at anything) is passed over instead.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace nameseek {

// `path` (absolute) without "." and ".." parts or repeated "/": what the
// host would resolve it to, but for links. "/" for nothing left.
std::string LexicallyNormal(std::string_view path);

// True when link text `text`, of a link in host directory `dir` (absolute),
// leads to one of `mount_points` (absolute, normal) or below one. The text
// is resolved name by name; a link met on the way (a link to a link) is
// read and followed, so long as what it lies on is none of those file
// systems: nothing on them is ever looked at.
bool LeadsOnto(std::string_view text, std::string_view dir,
               const std::vector<std::string>& mount_points);

// The links of a walk's directories, looked at as LeadsOnto resolves them
// but at the cost of a plain look wherever that settles it: the target
// whose text, with the mount table, shows that no file system that may
// hold lies on its way (a link within its directory; one into directories
// looked at before, which are known to be no links) costs the look at the
// target itself and the read of the text; only what remains is resolved
// name by name. One per thread: it keeps the directories it has looked at.
class LinkLook {
 public:
  // Link `name` of directory `dir` (an absolute host path on which no name
  // is a link), open as `dir_fd`: true, with `st` its target's, when the
  // link leads to something that lies on none of `mount_points` (absolute,
  // normal) and is not on the way there; false when it leads onto one of
  // them (nothing there looked at) or leads nowhere.
  bool Target(int dir_fd, const char* name, std::string_view dir,
              const std::vector<std::string>& mount_points, struct stat& st);

 private:
  // Resolves `text` (of a link in `dir`) name by name, as LeadsOnto does,
  // looking at each name not known to be a directory.
  bool Resolve(std::string_view text, std::string_view dir,
               const std::vector<std::string>& mount_points, int links, struct stat& st);
  bool KnownDirectory(std::string_view path);
  void NoteDirectory(const std::string& path);

  // Absolute paths of directories that a look found to be directories, no
  // name on their way a link.
  std::unordered_set<std::string> directories_;
  std::string text_;    // scratch: a link's text
  std::string target_;  // scratch: a target's path
  std::string key_;     // scratch: a directory looked up
};

}  // namespace nameseek
