/*
 * Splits the path test in two: ForDirectory works out once per directory what the path alone
 * settles and which tails of the text a name could complete, and AsksFor then checks each name
 * against that.
 */
#include "host_common/details_the_walk_asks.h"

#include "code_page/code_page.h"
#include "machine/drive_number.h"
#include "machine/walk_hint.h"

namespace nameseek {

std::string DosDirectoryPathOf(int drive, std::string_view dir) {
  std::string path = DriveNameOf(drive);
  if (!dir.empty()) path.push_back('\\');
  for (const char c : dir) path.push_back(c == '/' ? '\\' : c);
  UpperCaseInPlace(path);
  return path;
}

void DetailsTheWalkAsks::ForDirectory(std::string_view search_text, std::string_view dos_dir) {
  text_ = search_text;
  every_file_ = !text_.empty() && dos_dir.find(text_) != std::string_view::npos;
  rests_.clear();
  for (size_t before = 1; !every_file_ && before < text_.size() + 1 && before <= dos_dir.size() + 1;
       ++before) {
    // For text S\RE in C:\DOCS, `before` is 2: the path ends with S, so RE is kept as a beginning.
    if (text_[before - 1] == '\\' && dos_dir.ends_with(text_.substr(0, before - 1))) {
      rests_.push_back(text_.substr(before));
    }
  }
}

bool DetailsTheWalkAsks::AsksFor(uint8_t attribute, std::string_view dos_name) const {
  if (text_.empty() || !WalkListsFile(attribute)) return false;
  if (every_file_ || dos_name.find(text_) != std::string_view::npos) return true;
  for (const std::string_view rest : rests_) {
    if (dos_name.starts_with(rest)) return true;
  }
  return false;
}

}  // namespace nameseek
