#include "search/walk.h"

#include <algorithm>
#include <deque>
#include <limits>

#include "code_page/code_page.h"
#include "machine/dta.h"
#include "search/entry_matching.h"

namespace nameseek {
namespace {

// What a slot holds after the walk of the subdirectory it named.
constexpr std::string_view kBlankMarker = " ";

// The directory bit of the entry that the last find put into the DTA.
bool FoundDirectory(FindOperations& finder) {
  uint16_t segment = 0;
  uint16_t offset = 0;
  finder.GetDTA(segment, offset);
  uint8_t attribute = 0;
  const FarPtr at{segment, static_cast<uint16_t>(offset + dta::kAttribute)};
  finder.machine().ReadMemory(at, {&attribute, 1});
  return (attribute & kAttrDirectory) != 0;
}

// Runs the scan of every name in `path` again up to its `scan_count`-th
// name, so that the next find next continues after it.
void Reposition(FindOperations& finder, const std::string& path, int64_t scan_count) {
  finder.FindFirstNameInDirectoryView(path, kFindDirectories);
  for (int64_t left = scan_count - 1; left > 0;) {
    const auto step =
        static_cast<uint32_t>(std::min<int64_t>(left, std::numeric_limits<uint32_t>::max()));
    if (!finder.SkipNames(step)) return;
    left -= step;
  }
}

// A directory being walked: where its path ends in the table's current
// path, how many names its scan has taken, and its table slot.
struct WalkLevel {
  size_t path_length;
  int64_t scan_count;
  int64_t slot;
};

}  // namespace

void WalkDir(Program& program, std::string& path, int64_t& counter,
             const std::string& search_text) {
  UpperCaseInPlace(path);
  FindOperations& finder = program.finder;
  DirectoryTable& table = program.state.directory_table;
  // A drive's walk begins: the slots of the drive before are never read.
  const bool top_level = path == program.state.current_drive;
  if (top_level) table.Clear();
  table.DropFrom(counter + 1);
  std::string& current = table.path();
  current = path;
  // The directories being walked, the deepest last: the walk goes down and
  // up by this list rather than by calls of its own, so that no depth of
  // tree can exhaust the stack, and a level costs what these few numbers
  // cost.
  std::deque<WalkLevel> levels;
  levels.push_back(WalkLevel{current.size(), 0, counter});
  // Slot counter + 1, which changes only when a subdirectory is entered or
  // left.
  std::string* entry = &table.Slot(counter + 1);

  while (true) {
    WalkLevel& level = levels.back();
    ++level.scan_count;
    std::string_view name;
    if (level.scan_count == 1) {
      if (top_level && levels.size() == 1) {
        MatchEntries(program, current, kRootSeparator, search_text);
      }
      name = finder.FindFirstNameInDirectoryView(current, kFindDirectories);
    } else {
      name = finder.FindNextNameView();
    }
    if (name.empty()) {
      entry->clear();
      const int64_t finished_slot = level.slot;
      levels.pop_back();
      if (levels.empty()) return;
      // Back in the directory above. The slot of the directory just walked
      // and those its walk filled are never read again.
      table.DropFrom(finished_slot);
      table.CutPathTo(levels.back().path_length);
      // The name the re-positioning finds first would land where the
      // marker goes.
      entry = &table.Slot(counter + 1);
      Reposition(finder, current, levels.back().scan_count);
      *entry = kBlankMarker;
      continue;
    }
    // A file's name would be replaced in the slot by the next name before
    // anything reads it: only a directory's is put there.
    if (!FoundDirectory(finder)) continue;

    ++counter;
    const size_t parent_length = level.path_length;
    entry->assign(name);
    table.EnterSubdirectory(counter);
    MatchEntries(program, current, kSubdirectorySeparator, search_text);
    // The subdirectory's walk begins: its path upper-cased (the part
    // before its own name is already).
    UpperCaseBytes(current.data() + parent_length + 1, current.size() - parent_length - 1);
    levels.push_back(WalkLevel{current.size(), 0, counter});
    entry = &table.Slot(counter + 1);
  }
}

}  // namespace nameseek
