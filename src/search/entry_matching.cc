#include "search/entry_matching.h"

#include <cstdint>
#include <cstring>

#include "console/keyboard.h"
#include "report/hit_line.h"

namespace nameseek {
namespace {

constexpr uint8_t kOrdinaryFilesMask = 0x20;
// Room a new slot of the file list starts with: most paths fit it, so a
// slot seldom grows as the walk goes deeper.
constexpr size_t kPathRoom = 128;

// `path` becomes `directory`, "\" and `name`, in its own storage.
void JoinPath(std::string_view directory, std::string_view name, std::string& path) {
  path.resize(directory.size() + 1 + name.size());
  char* at = path.data();
  if (!directory.empty()) std::memcpy(at, directory.data(), directory.size());
  at[directory.size()] = '\\';
  if (!name.empty()) std::memcpy(at + directory.size() + 1, name.data(), name.size());
}

// Fills slots 1 to n of the file list with the directory's ordinary files
// and returns n. Slots keep their storage from directory to directory.
size_t ListOrdinaryFiles(Program& program, const std::string& directory) {
  Finder& finder = program.finder;
  std::vector<std::string>& list = program.state.file_list;
  size_t n = 0;
  for (std::string_view name = finder.FindFirstNameInDirectoryView(directory, kOrdinaryFilesMask);
       !name.empty(); name = finder.FindNextNameView()) {
    ++n;
    if (list.size() <= n) {
      list.resize(n + 1);
      list[n].reserve(kPathRoom);
    }
    JoinPath(directory, name, list[n]);
  }
  return n;
}

// Whether `text` holds `part`. The texts here are a name and the few bytes
// before it: a plain loop beats a library search's start-up.
bool Holds(std::string_view text, std::string_view part) {
  if (part.size() > text.size()) return false;
  if (part.empty()) return true;
  const char first = part.front();
  const size_t last = text.size() - part.size();
  for (size_t at = 0; at <= last; ++at) {
    if (text[at] != first) continue;
    size_t k = 1;
    while (k < part.size() && text[at + k] == part[k]) ++k;
    if (k == part.size()) return true;
  }
  return false;
}

void Alert(Program& program, const std::string& path) {
  Beep(program.console.machine);
  Screen& screen = program.console.screen;
  screen.EndLine();
  screen.Write(path);
  screen.EndLine();
}

}  // namespace

// A word at a time: adding 7Fh to a byte below 80h sets its top bit
// exactly when it is 1 or more, adding 76h when it is 10 or more.
bool HoldsControlCharacter(std::string_view path) {
  constexpr uint64_t kEveryByte = 0x0101010101010101;
  auto in_range = [](uint64_t word) {
    const uint64_t seven_bits = word & (kEveryByte * 0x7F);
    const uint64_t from_one = seven_bits + kEveryByte * (0x80 - 1);
    const uint64_t from_ten = seven_bits + kEveryByte * (0x80 - 10);
    return (from_one & ~from_ten & ~word & (kEveryByte * 0x80)) != 0;
  };
  size_t at = 0;
  for (; at + 8 <= path.size(); at += 8) {
    uint64_t word;
    std::memcpy(&word, path.data() + at, sizeof word);
    if (in_range(word)) return true;
  }
  for (; at < path.size(); ++at) {
    const auto code = static_cast<unsigned char>(path[at]);
    if (code >= 1 && code <= 9) return true;
  }
  return false;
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
    if (directory_hits || Holds(path.substr(match_from), search_text)) {
      WriteHitLine(program, path, separator);
    }
  }
}

}  // namespace nameseek
