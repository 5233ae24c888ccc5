#include "dos_services/find_pattern.h"

#include "code_page/code_page.h"
#include "dos_services/common_prefix.h"
#include "machine/drive_number.h"
#include "machine/dta.h"

namespace nameseek {
namespace {

// Versions are never reused, by any pattern.
uint64_t NextVersion() {
  static uint64_t last = 0;
  return ++last;
}

// Moves `pos` past one character of `text` (a UTF-8 sequence, or one byte
// that is not part of one).
void SkipCharacter(std::string_view text, size_t& pos) { DecodeCharacter(text, pos); }

// Greedy matching with a single back-track point: the last "*" seen. Linear
// in practice, at worst pattern length × name length.
bool MatchWholeName(std::string_view pattern, std::string_view name) {
  size_t p = 0, n = 0;
  size_t star_p = std::string_view::npos, star_n = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star_p = p++;
      star_n = n;
    } else if (p < pattern.size() && pattern[p] == '?') {
      ++p;
      SkipCharacter(name, n);
    } else if (p < pattern.size() && pattern[p] == name[n]) {
      ++p;
      ++n;
    } else if (star_p != std::string_view::npos) {
      p = star_p + 1;
      SkipCharacter(name, star_n);
      n = star_n;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

FindPattern::FindPattern(int drive, std::string_view path) { Assign(drive, path); }

void FindPattern::Assign(int drive, std::string_view path) {
  drive_ = drive;
  // The part the path shares with the upper-cased path held is upper-cased
  // already: upper-casing leaves what it made as it is.
  const size_t same = CommonPrefixLength(path, upper_);
  // The same path again, as a scan and its re-positioning ask.
  if (same == path.size() && same == upper_.size() && !parts_.empty()) return;
  version_ = NextVersion();
  UpdateUpperCase(path, same, upper_);
  // The components that end before the first new byte stay as they are.
  while (!parts_.empty() && parts_.back().offset + parts_.back().length >= same) parts_.pop_back();
  size_t start = parts_.empty() ? 0 : parts_.back().offset + parts_.back().length + 1;
  while (true) {
    const size_t cut = upper_.find('\\', start);
    const size_t end = cut == std::string::npos ? upper_.size() : cut;
    parts_.push_back(Part{start, end - start});
    if (cut == std::string::npos) break;
    start = cut + 1;
  }
}

bool FindPattern::Parse(std::string_view pattern, int current_drive) {
  int drive = current_drive;
  if (pattern.size() >= 2 && pattern[1] == ':') {
    drive = DriveNumberOfLetter(pattern[0]);
    if (drive == 0) {
      Assign(0, {});
      return false;
    }
    pattern.remove_prefix(2);
  }
  // The current directory of every drive is its root.
  if (!pattern.empty() && pattern.front() == '\\') pattern.remove_prefix(1);
  Assign(drive, pattern);
  return true;
}

std::vector<std::string> FindPattern::components() const {
  std::vector<std::string> out;
  for (size_t i = 0; i < size(); ++i) out.emplace_back(component(i));
  return out;
}

std::optional<FindPattern> ParseFindPattern(std::string_view pattern, int current_drive) {
  FindPattern parsed;
  if (!parsed.Parse(pattern, current_drive)) return std::nullopt;
  return parsed;
}

bool HasWildcards(std::string_view name) {
  return name.find_first_of("*?") != std::string_view::npos;
}

bool WildcardMatch(std::string_view pattern, std::string_view name) {
  if (MatchWholeName(pattern, name)) return true;
  // A closing ".*" also stands for no extension at all.
  return pattern.ends_with(".*") && MatchWholeName(pattern.substr(0, pattern.size() - 2), name);
}

}  // namespace nameseek
