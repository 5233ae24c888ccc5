#include "search/find.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <span>

namespace nameseek {
namespace {

constexpr uint8_t kDosService = 0x21;
constexpr uint16_t kSetDta = 0x1A00;
constexpr uint16_t kGetDta = 0x2F00;
constexpr uint16_t kFindFirst = 0x4E00;
constexpr uint16_t kFindNext = 0x4F00;

// Read-only, hidden, system, directory and archive entries.
constexpr uint8_t kAttributeQueryMask = 0x37;

constexpr std::string_view kAllNames = "*.*";
constexpr std::string_view kAllNamesBelow = "\\*.*";
constexpr size_t kPatternBufferBytes = Finder::kLongestPattern + 1;

// "C:\": a pattern no longer than this names a drive or its root.
constexpr size_t kDriveRootLength = 3;

bool EndsInDriveOrDirectory(std::string_view pattern) {
  return !pattern.empty() && (pattern.back() == ':' || pattern.back() == '\\');
}

bool IsDotEntry(std::string_view name) { return name == "." || name == ".."; }

// Where the first 0 byte among the first `size` of `bytes` stands, or
// `size` when none does. Looks a word at a time: the bytes up to `size`
// rounded up to 8 must be readable.
size_t FirstNul(const uint8_t* bytes, size_t size) {
  constexpr uint64_t kEveryByte = 0x0101010101010101;
  for (size_t at = 0; at < size; at += 8) {
    uint64_t word;
    std::memcpy(&word, bytes + at, sizeof word);
    // Not 0 exactly when some byte of the word is 0; a flag can be false
    // only above a true one, so on a little-endian host the lowest flag
    // marks the first 0.
    const uint64_t flags = (word - kEveryByte) & ~word & (kEveryByte * 0x80);
    if (flags == 0) continue;
    size_t first = at;
    if constexpr (std::endian::native == std::endian::little) {
      first += static_cast<size_t>(std::countr_zero(flags)) / 8;
    } else {
      while (bytes[first] != 0) ++first;
    }
    return std::min(first, size);
  }
  return size;
}

FarPtr At(FarPtr base, size_t offset) {
  return FarPtr{base.segment, static_cast<uint16_t>(base.offset + offset)};
}

std::span<const uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

}  // namespace

uint8_t ReduceFindMask(uint8_t mask) {
  mask = static_cast<uint8_t>(mask & ~(kAttrReadOnly | kAttrArchive));
  return (mask & kAttrVolume) ? kAttrVolume : mask;
}

Finder::Finder(Machine& machine)
    : machine_(machine),
      find_dta_(machine.Allocate(dta::kBytes)),
      attribute_dta_(machine.Allocate(dta::kBytes)),
      pattern_buffer_(machine.Allocate(kPatternBufferBytes)) {}

std::string Finder::FindFirstName(std::string_view pattern, uint8_t mask) {
  std::string name;
  FindFirstNameInto(pattern, mask, name);
  return name;
}

std::string Finder::FindNextName() {
  std::string name;
  FindNextNameInto(name);
  return name;
}

void Finder::FindFirstNameInto(std::string_view pattern, uint8_t mask, std::string& name) {
  const bool ends_in_separator = EndsInDriveOrDirectory(pattern);
  // A host name may itself end in "\" or ":": the path of such an entry
  // names it, and only a path that names nothing lists its directory.
  if (ends_in_separator && pattern.size() > kDriveRootLength && PutPattern(pattern)) {
    SelectDta(find_dta_);
    if (CallFindFirst(ReduceFindMask(mask))) {
      TakeEntry(true, name);
      return;
    }
  }
  const std::string_view suffix = ends_in_separator ? kAllNames : std::string_view{};
  if (!PutPattern(pattern, suffix)) {
    // A pattern DOS cannot be given fails like one DOS refuses; the scan in
    // progress is over all the same.
    TakeEntry(false, name);
    return;
  }
  SelectDta(find_dta_);
  TakeEntry(CallFindFirst(ReduceFindMask(mask)), name);
}

std::string_view Finder::FindFirstNameView(std::string_view pattern, uint8_t mask) {
  FindFirstNameInto(pattern, mask, found_name_);
  return found_name_;
}

std::string_view Finder::FindFirstNameInDirectoryView(std::string_view directory, uint8_t mask) {
  FindFirstNameInDirectoryInto(directory, mask, found_name_);
  return found_name_;
}

std::string_view Finder::FindNextNameView() {
  FindNextNameInto(found_name_);
  return found_name_;
}

void Finder::FindFirstNameInDirectoryInto(std::string_view directory, uint8_t mask,
                                          std::string& name) {
  if (!PutPattern(directory, kAllNamesBelow)) {
    TakeEntry(false, name);
    return;
  }
  SelectDta(find_dta_);
  TakeEntry(CallFindFirst(ReduceFindMask(mask)), name);
}

void Finder::FindNextNameInto(std::string& name) {
  // A volume label ends its scan: there is only one.
  if (!scan_open_ || (last_attribute_ & kAttrVolume)) {
    name.clear();
    return;
  }
  SelectDta(find_dta_);
  TakeEntry(CallFindNext(), name);
}

bool Finder::SkipNames(uint32_t count) {
  if (count == 0) return true;
  if (!scan_open_ || (last_attribute_ & kAttrVolume)) return false;
  SelectDta(find_dta_);
  scan_open_ = machine_.RepeatFindNext(count);
  last_attribute_ = scan_open_ ? ReadAttribute(find_dta_) : 0;
  return scan_open_;
}

std::optional<uint8_t> Finder::FileAttributes(std::string_view path) {
  if (!PutPattern(path)) return std::nullopt;
  SelectDta(attribute_dta_);
  if (!CallFindFirst(kAttributeQueryMask)) return std::nullopt;
  return ReadAttribute(attribute_dta_);
}

void Finder::GetDTA(uint16_t& segment, uint16_t& offset) {
  regs_.ax = kGetDta;
  machine_.Intr(kDosService, regs_);
  segment = regs_.es;
  offset = regs_.bx;
}

void Finder::SelectDta(FarPtr dta) {
  regs_.ax = kSetDta;
  regs_.ds = dta.segment;
  regs_.dx = dta.offset;
  machine_.Intr(kDosService, regs_);
}

bool Finder::PutPattern(std::string_view pattern, std::string_view suffix) {
  if (pattern.size() + suffix.size() > kLongestPattern) return false;
  if (pattern.find('\0') != std::string_view::npos) return false;
  machine_.WriteMemory(pattern_buffer_, Bytes(pattern));
  // The suffix ("\*.*" at most) goes with the NUL in one write.
  std::array<uint8_t, 8> tail{};
  const FarPtr after = At(pattern_buffer_, pattern.size());
  if (suffix.size() >= tail.size()) {
    machine_.WriteMemory(after, Bytes(suffix));
    machine_.WriteMemory(At(after, suffix.size()), std::span(tail).first(1));
    return true;
  }
  std::copy(suffix.begin(), suffix.end(), tail.begin());
  machine_.WriteMemory(after, std::span(tail).first(suffix.size() + 1));
  return true;
}

bool Finder::CallFindFirst(uint8_t reduced_mask) {
  regs_.ax = kFindFirst;
  regs_.cx = reduced_mask;
  regs_.ds = pattern_buffer_.segment;
  regs_.dx = pattern_buffer_.offset;
  machine_.Intr(kDosService, regs_);
  return (regs_.flags & kCarryFlag) == 0;
}

bool Finder::CallFindNext() {
  regs_.ax = kFindNext;
  machine_.Intr(kDosService, regs_);
  return (regs_.flags & kCarryFlag) == 0;
}

void Finder::TakeEntry(bool found, std::string& name) {
  while (found) {
    ReadName(find_dta_, name);
    if (!IsDotEntry(name)) {
      last_attribute_ = ReadAttribute(find_dta_);
      scan_open_ = true;
      return;
    }
    found = CallFindNext();
  }
  // The scan is over: further finds next would fail as this one did.
  scan_open_ = false;
  last_attribute_ = 0;
  name.clear();
}

uint8_t Finder::ReadAttribute(FarPtr dta) {
  uint8_t attribute = 0;
  machine_.ReadMemory(At(dta, dta::kAttribute), {&attribute, 1});
  return attribute;
}

void Finder::ReadName(FarPtr dta, std::string& name) {
  // The field holds at most 255 bytes of name before its NUL. Names are
  // mostly short: the field is read a piece at a time up to the NUL.
  constexpr size_t kNameBytes = dta::kLongNameBytes - 1;
  constexpr size_t kPiece = 64;
  size_t at = 0;
  while (true) {
    const size_t piece = std::min(kPiece, kNameBytes - at);
    machine_.ReadMemory(At(dta, dta::kName + at), std::span(name_bytes_.data() + at, piece));
    const size_t nul = FirstNul(name_bytes_.data() + at, piece);
    if (nul < piece || at + piece == kNameBytes) {
      name.assign(reinterpret_cast<const char*>(name_bytes_.data()), at + nul);
      return;
    }
    at += piece;
  }
}

}  // namespace nameseek
