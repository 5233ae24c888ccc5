// Which files' details (time, date, size) the walk will ask for in a
// directory: the files its file test lists whose whole DOS path holds the
// search text. The read-ahead and the Linux host's reader processes read
// those details with the listing, by this one rule.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nameseek {

// The DOS path of directory `dir` (host names joined by "/", "" for the
// root) on drive `drive`, upper-cased as the walk builds it: "C:" for the
// root, "C:\DIR\SUB" below it.
std::string DosDirectoryPathOf(int drive, std::string_view dir);

class DetailsTheWalkAsks {
 public:
  // For the files of directory `dos_dir` (as DosDirectoryPathOf gives it)
  // and search text `search_text` (upper-cased), which both outlive the
  // asks. An empty text asks for nothing.
  void ForDirectory(std::string_view search_text, std::string_view dos_dir);
  // Whether the walk asks for the details of the entry named `dos_name`
  // with attribute bits `attribute`.
  bool AsksFor(uint8_t attribute, std::string_view dos_name) const;

 private:
  std::string_view text_;
  bool every_file_ = false;
  // A match that is not in the directory's path lies in the name, or runs
  // from the path's last characters through the separator into the name:
  // for each way it can, the rest of the text that the name must begin with.
  std::vector<std::string_view> rests_;
};

}  // namespace nameseek
