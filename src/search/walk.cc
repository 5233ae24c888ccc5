#include "search/walk.h"

#include <algorithm>
#include <limits>

#include "code_page/code_page.h"
#include "machine/dta.h"
#include "search/entry_matching.h"

namespace nameseek {
namespace {

constexpr uint8_t kDirectoriesAndFilesMask = kFindDirectories;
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
  finder.FindFirstNameInDirectoryView(path, kDirectoriesAndFilesMask);
  for (int64_t left = scan_count - 1; left > 0;) {
    const auto step =
        static_cast<uint32_t>(std::min<int64_t>(left, std::numeric_limits<uint32_t>::max()));
    if (!finder.SkipNames(step)) return;
    left -= step;
  }
}

}  // namespace

void WalkDir(Program& program, std::string& path, int64_t& counter,
             const std::string& search_text) {
  UpperCaseInPlace(path);
  FindOperations& finder = program.finder;
  DirectoryTable& table = program.state.directory_table;
  // A drive's walk begins: the slots of the drive before are never read.
  if (path == program.state.current_drive) table.Clear();
  int64_t scan_count = 0;
  // Slot counter + 1, which changes only when a subdirectory is entered.
  std::string* entry = &table.Slot(counter + 1);

  while (true) {
    ++scan_count;
    std::string_view name;
    if (scan_count == 1) {
      if (path == program.state.current_drive) {
        MatchEntries(program, path, kRootSeparator, search_text);
      }
      name = finder.FindFirstNameInDirectoryView(path, kDirectoriesAndFilesMask);
    } else {
      name = finder.FindNextNameView();
    }
    if (name.empty()) {
      entry->clear();
      return;
    }
    // A file's name would be replaced in the slot by the next name before
    // anything reads it: only a directory's is put there.
    if (!FoundDirectory(finder)) continue;

    ++counter;
    const int64_t subdirectory_slot = counter;
    entry->reserve(path.size() + 1 + name.size());
    std::string& subdirectory = entry->assign(path).append(1, '\\').append(name);
    MatchEntries(program, subdirectory, kSubdirectorySeparator, search_text);
    WalkDir(program, subdirectory, counter, search_text);
    // The subdirectory's slot and those its walk filled are never read again.
    table.DropFrom(subdirectory_slot);
    // The name the re-positioning finds first would land where the marker
    // goes.
    entry = &table.Slot(counter + 1);
    Reposition(finder, path, scan_count);
    *entry = kBlankMarker;
  }
}

}  // namespace nameseek
