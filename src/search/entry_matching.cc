#include "search/entry_matching.h"

#include <algorithm>

#include "console/keyboard.h"
#include "report/hit_line.h"

namespace nameseek {
namespace {

constexpr uint8_t kOrdinaryFilesMask = 0x20;
constexpr std::string_view kAllNamesBelow = "\\*.*";

// Fills slots 1 to n of the file list with the directory's ordinary files
// and returns n. Slots keep their storage from directory to directory.
size_t ListOrdinaryFiles(Program& program, const std::string& directory) {
  Finder& finder = program.finder;
  std::vector<std::string>& list = program.state.file_list;
  std::string name;
  std::string pattern;
  pattern.reserve(directory.size() + kAllNamesBelow.size());
  pattern.append(directory).append(kAllNamesBelow);

  size_t n = 0;
  for (finder.FindFirstNameInto(pattern, kOrdinaryFilesMask, name); !name.empty();
       finder.FindNextNameInto(name)) {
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
  for (size_t slot = 1; slot <= n; ++slot) {
    const std::string& path = list[slot];
    if (HoldsControlCharacter(path)) Alert(program, path);
    if (std::string_view(path).find(search_text) != std::string_view::npos) {
      WriteHitLine(program, path, separator);
    }
  }
}

}  // namespace nameseek
