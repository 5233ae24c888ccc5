#include "search/find.h"

#include <algorithm>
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
  for (size_t at = 0; at < kNameBytes; at += kPiece) {
    const auto piece = std::span(name_bytes_).subspan(at, std::min(kPiece, kNameBytes - at));
    machine_.ReadMemory(At(dta, dta::kName + at), piece);
    const auto* nul = static_cast<const uint8_t*>(std::memchr(piece.data(), 0, piece.size()));
    if (nul || at + piece.size() == kNameBytes) {
      const size_t end = nul ? static_cast<size_t>(nul - name_bytes_.data()) : kNameBytes;
      name.assign(reinterpret_cast<const char*>(name_bytes_.data()), end);
      return;
    }
  }
}

}  // namespace nameseek
