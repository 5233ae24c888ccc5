// Where a symbolic link leads, known from its text (and the texts of the
// links it leads through), never from a look at its target. The walk looks
// at a link's target to tell a directory from a file, and a target on a
// file system whose server has stopped would hold the walk there for
// ever: a link whose text leads onto such a file system (by the mount
// table, without a look at anything) is passed over instead.
#pragma once

#include <string>
#include <string_view>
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

}  // namespace nameseek
