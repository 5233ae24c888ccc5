#include "search/entry_matching.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "console/keyboard.h"
#include "machine/dos_interface.h"
#include "report/hit_line.h"

namespace nameseek {
namespace {

// Fills the file list with the directory's ordinary files and returns how
// many there are.
size_t ListOrdinaryFiles(Program& program, const std::string& directory) {
  FindOperations& finder = program.finder;
  FileList& list = program.state.file_list;
  list.Clear();
  for (std::string_view name = finder.FindFirstNameInDirectoryView(directory, kFindOrdinaryFiles);
       !name.empty(); name = finder.FindNextNameView()) {
    list.Add(name);
  }
  return list.size();
}

// Whether `text` holds `part` (measured on the "real" tree, bench/README.md).
// The texts here are names: a plain loop beats
// a library search's start-up.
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

// The matches of a search text in "directory\name" that begin before the
// name and end after the directory: each leaves some part of the text,
// perhaps none, for the start of the name. Worked out once per directory.
class MatchesAcrossTheSeparator {
 public:
  MatchesAcrossTheSeparator(std::string_view directory, std::string_view text) {
    const size_t most = std::min(text.size(), directory.size() + 1);
    for (size_t length = 1; length <= most; ++length) {
      // A match that begins `length` bytes before the name: the text's
      // first `length` bytes are the directory's last `length - 1` and the
      // separator.
      if (text[length - 1] != '\\') continue;
      if (directory.substr(directory.size() - (length - 1)) != text.substr(0, length - 1)) continue;
      rests_.push_back(text.substr(length));
    }
  }

  // True when such a match goes on into `name`.
  bool In(std::string_view name) const {
    for (const std::string_view rest : rests_) {
      if (name.starts_with(rest)) return true;
    }
    return false;
  }

 private:
  // What such matches leave for the start of the name.
  std::vector<std::string_view> rests_;
};

// The alert goes to the screen alone, written over whatever stream lines
// stand there: the screen and the output stream are two places, and a
// redirected stream must not carry it.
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

void MatchEntries(Program& program, const std::string& directory, std::string_view separator,
                  std::string_view search_text) {
  const size_t n = ListOrdinaryFiles(program, directory);
  FileList& list = program.state.file_list;
  // Every path is the directory, "\" and a name: the directory is looked
  // at once, and each name with what a match may bring from before it.
  const bool directory_alerts = HoldsControlCharacter(directory);
  const bool directory_hits = directory.find(search_text) != std::string::npos;
  const MatchesAcrossTheSeparator across(directory, search_text);
  for (size_t slot = 1; slot <= n; ++slot) {
    const std::string_view name = list.Name(slot);
    const bool alert = directory_alerts || HoldsControlCharacter(name);
    const bool hit = directory_hits || Holds(name, search_text) || across.In(name);
    if (!alert && !hit) continue;
    const std::string& path = list.PathOf(directory, slot);
    if (alert) Alert(program, path);
    if (hit) WriteHitLine(program, path, separator);
  }
}

}  // namespace nameseek
