#include "search/entry_matching.h"

#include <algorithm>

#include "console/keyboard.h"
#include "report/hit_line.h"

namespace nameseek {
namespace {

constexpr uint8_t kOrdinaryFilesMask = 0x20;

// Fills slots 1 to n of the file list with the directory's ordinary files
// and returns n. Slots keep their storage from directory to directory.
size_t ListOrdinaryFiles(Program& program, const std::string& directory) {
  Finder& finder = program.finder;
  std::vector<std::string>& list = program.state.file_list;
  size_t n = 0;
  for (std::string_view name = finder.FindFirstNameInDirectoryView(directory, kOrdinaryFilesMask);
       !name.empty(); name = finder.FindNextNameView()) {
    ++n;
    if (list.size() <= n) list.resize(n + 1);
    list[n].assign(directory).append(1, '\\').append(name);
  }
  return n;
}

void Alert(Program& program, const std::string& path) {
  Beep(program.console.machine);
  Screen& screen = program.console.screen;
  screen.EndLine();
  screen.Write(path);
  screen.EndLine();
}

}  // namespace

bool HoldsControlCharacter(std::string_view path) {
  return std::any_of(path.begin(), path.end(), [](char c) {
    const auto code = static_cast<unsigned char>(c);
    return code >= 1 && code <= 9;
  });
}

void FileTest(Program& program, const std::string& directory, std::string_view separator,
              std::string_view search_text) {
  const size_t n = ListOrdinaryFiles(program, directory);
  const std::vector<std::string>& list = program.state.file_list;
  // Every path is the directory, "\" and a name: the directory is looked
  // at once, and each path only from where a match could still begin.
  const bool directory_alerts = HoldsControlCharacter(directory);
  const bool directory_hits = directory.find(search_text) != std::string::npos;
  const size_t match_from =
      directory.size() + 1 > search_text.size() ? directory.size() + 1 - search_text.size() : 0;
  for (size_t slot = 1; slot <= n; ++slot) {
    const std::string_view path = list[slot];
    if (directory_alerts || HoldsControlCharacter(path.substr(directory.size()))) {
      Alert(program, list[slot]);
    }
    if (directory_hits || path.substr(match_from).find(search_text) != std::string_view::npos) {
      WriteHitLine(program, path, separator);
    }
  }
}

}  // namespace nameseek
