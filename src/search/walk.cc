#include "search/walk.h"

#include <algorithm>
#include <deque>
#include <limits>

#include "machine/code_page.h"
#include "machine/dta.h"
#include "search/entry_matching.h"

namespace nameseek {
namespace {

constexpr uint8_t kDirectoriesAndFilesMask = kFindDirectories;
// What a slot holds after the walk of the subdirectory it named.
constexpr std::string_view kBlankMarker = " ";

// Slot `index` of the directory table, the table grown to hold it. Growing
// at the end keeps every reference to a slot valid.
std::string& Slot(std::deque<std::string>& table, int64_t index) {
  const auto i = static_cast<size_t>(index);
  if (table.size() <= i) table.resize(i + 1);
  return table[i];
}

// The directory bit of the entry that the last find put into the DTA.
bool FoundDirectory(Finder& finder) {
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
void Reposition(Finder& finder, const std::string& path, int64_t scan_count) {
  finder.FindFirstNameInDirectoryView(path, kDirectoriesAndFilesMask);
  for (int64_t left = scan_count - 1; left > 0;) {
    const auto step = static_cast<uint32_t>(
        std::min<int64_t>(left, std::numeric_limits<uint32_t>::max()));
    if (!finder.SkipNames(step)) return;
    left -= step;
  }
}

}  // namespace

void WalkDir(Program& program, std::string& path, int64_t& counter, const std::string& search_text) {
  UpperCaseInPlace(path);
  Finder& finder = program.finder;
  std::deque<std::string>& table = program.state.directory_table;
  int64_t scan_count = 0;
  // Slot counter + 1, which changes only when a subdirectory is entered.
  std::string* entry = &Slot(table, counter + 1);

  while (true) {
    ++scan_count;
    std::string_view name;
    if (scan_count == 1) {
      if (path == program.state.current_drive) {
        FileTest(program, path, kRootSeparator, search_text);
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
    // The slot holds the path for the rest of the run: just its size.
    entry->reserve(path.size() + 1 + name.size());
    std::string& subdirectory = entry->assign(path).append(1, '\\').append(name);
    FileTest(program, subdirectory, kSubdirectorySeparator, search_text);
    WalkDir(program, subdirectory, counter, search_text);
    // The name the re-positioning finds first would land where the marker
    // goes.
    entry = &Slot(table, counter + 1);
    Reposition(finder, path, scan_count);
    *entry = kBlankMarker;
  }
}

}  // namespace nameseek
