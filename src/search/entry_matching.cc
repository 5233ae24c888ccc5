#include "search/entry_matching.h"

#include <algorithm>
#include <bit>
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

// True for every byte of `word` that is 0, and perhaps for some above such a
// byte (a borrow carries up), never for one below the first.
uint64_t ZeroBytes(uint64_t word) {
  constexpr uint64_t kEveryByte = 0x0101010101010101;
  return (word - kEveryByte) & ~word & (kEveryByte * 0x80);
}

// Where `part` (not empty) first occurs in `text` from `from` on, or npos.
// Eight places at a time: the part is compared only where both its first
// and its last byte stand, so that the branches follow the rare
// candidates rather than every letter of the names.
size_t FindFrom(std::string_view text, std::string_view part, size_t from) {
  const size_t k = part.size();
  if (k > text.size()) return std::string_view::npos;
  const size_t places = text.size() - k + 1;  // where a match may begin
  const char first = part.front();
  const char last = part.back();
  size_t at = from;
  if constexpr (std::endian::native == std::endian::little) {
    constexpr uint64_t kEveryByte = 0x0101010101010101;
    const uint64_t firsts = kEveryByte * static_cast<uint8_t>(first);
    const uint64_t lasts = kEveryByte * static_cast<uint8_t>(last);
    for (; at + 8 <= places; at += 8) {
      uint64_t starts, ends;
      std::memcpy(&starts, text.data() + at, sizeof starts);
      std::memcpy(&ends, text.data() + at + k - 1, sizeof ends);
      for (uint64_t both = ZeroBytes(starts ^ firsts) & ZeroBytes(ends ^ lasts); both != 0;
           both &= both - 1) {
        const size_t place = at + static_cast<size_t>(std::countr_zero(both)) / 8;
        if (std::memcmp(text.data() + place, part.data(), k) == 0) return place;
      }
    }
  }
  for (; at < places; ++at) {
    if (text[at] == first && text[at + k - 1] == last &&
        std::memcmp(text.data() + at, part.data(), k) == 0) {
      return at;
    }
  }
  return std::string_view::npos;
}

// Which slots of a file list have names that hold a text: one search
// through all the names at once, rather than one for each name (a match
// across two names is none).
class SlotsHolding {
 public:
  SlotsHolding(const FileList& list, std::string_view text)
      : list_(list), text_(text), match_(text.empty() ? 0 : FindFrom(list.AllNames(), text, 0)) {}

  // True when the name of slot `slot` holds the text; asked of the slots in
  // rising order.
  bool Holds(size_t slot) {
    if (text_.empty()) return true;
    const size_t begin = list_.Begin(slot);
    // A match that begins before the name is an earlier name's or runs
    // into this one: the first match within it comes after.
    if (match_ != std::string_view::npos && match_ < begin) {
      match_ = FindFrom(list_.AllNames(), text_, begin);
    }
    // Any later match that begins in the name would end beyond it too.
    return match_ != std::string_view::npos && match_ + text_.size() <= list_.End(slot);
  }

 private:
  const FileList& list_;
  std::string_view text_;
  size_t match_;  // the first match from the last name asked of on, or npos
};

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
  // Four words a step, with one branch: a deep directory's path is long.
  constexpr size_t kStep = 4 * sizeof(uint64_t);
  for (; at + kStep <= path.size(); at += kStep) {
    bool any = false;
    for (size_t k = 0; k < kStep; k += sizeof(uint64_t)) {
      uint64_t word;
      std::memcpy(&word, path.data() + at + k, sizeof word);
      any |= in_range(word);
    }
    if (any) return true;
  }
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
  // Mostly no path holds a control character: one look at all the names
  // settles that.
  const bool directory_alerts = HoldsControlCharacter(directory);
  const bool names_may_alert = !directory_alerts && HoldsControlCharacter(list.AllNames());
  const bool directory_hits = directory.find(search_text) != std::string::npos;
  const MatchesAcrossTheSeparator across(directory, search_text);
  SlotsHolding names_holding(list, directory_hits ? std::string_view() : search_text);
  for (size_t slot = 1; slot <= n; ++slot) {
    const std::string_view name = list.Name(slot);
    const bool alert = directory_alerts || (names_may_alert && HoldsControlCharacter(name));
    const bool hit = directory_hits || names_holding.Holds(slot) || across.In(name);
    if (!alert && !hit) continue;
    const std::string& path = list.PathOf(directory, slot);
    if (alert) Alert(program, path);
    if (hit) WriteHitLine(program, path, separator);
  }
}

}  // namespace nameseek
