#include "program/find_operations.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "machine/dos_interface.h"

namespace nameseek {
namespace {

constexpr std::string_view kAllNames = "*.*";
constexpr std::string_view kAllNamesBelow = "\\*.*";

// "C:\": a pattern no longer than this names a drive or its root.
constexpr size_t kDriveRootLength = 3;

bool EndsInDriveOrDirectory(std::string_view pattern) {
  return !pattern.empty() && (pattern.back() == ':' || pattern.back() == '\\');
}

bool IsDotEntry(std::string_view name) { return name == "." || name == ".."; }

// The final name of a path, when it holds a wildcard: a find may return
// other entries before the one of that very name. Empty otherwise.
std::string_view WildFinalName(std::string_view path) {
  const size_t separator = path.find_last_of("\\:");
  const std::string_view name =
      separator == std::string_view::npos ? path : path.substr(separator + 1);
  return name.find_first_of("*?") != std::string_view::npos ? name : std::string_view{};
}

FarPtr At(FarPtr base, size_t offset) {
  return FarPtr{base.segment, static_cast<uint16_t>(base.offset + offset)};
}

std::span<const uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

}  // namespace

uint8_t ReduceFindMask(uint8_t mask) {
  mask = AttributeWithout(mask, kAttrReadOnly | kAttrArchive);
  return (mask & kAttrVolume) ? kAttrVolume : mask;
}

FindOperations::FindOperations(Machine& machine)
    : machine_(machine),
      find_dta_(machine.Allocate(dta::kBytes)),
      attribute_dta_(machine.Allocate(dta::kBytes)),
      pattern_buffer_(machine.Allocate(kFirstPatternBytes)),
      pattern_buffer_bytes_(kFirstPatternBytes) {}

std::string FindOperations::FindFirstName(std::string_view pattern, uint8_t mask) {
  return std::string(FindFirstNameView(pattern, mask));
}

std::string FindOperations::FindNextName() { return std::string(FindNextNameView()); }

std::string_view FindOperations::FindFirstNameView(std::string_view pattern, uint8_t mask) {
  const bool ends_in_separator = EndsInDriveOrDirectory(pattern);
  // A host name may itself end in "\" or ":": the path of such an entry
  // names it, and only a path that names nothing lists its directory.
  if (ends_in_separator && pattern.size() > kDriveRootLength && PutPattern(pattern)) {
    SelectDta(find_dta_);
    if (CallScanFindFirst(ReduceFindMask(mask))) return TakeEntry(true);
  }
  const std::string_view suffix = ends_in_separator ? kAllNames : std::string_view{};
  // A pattern DOS cannot be given fails like one DOS refuses; the scan in
  // progress is over all the same.
  if (!PutPattern(pattern, suffix)) return TakeEntry(false);
  SelectDta(find_dta_);
  return TakeEntry(CallScanFindFirst(ReduceFindMask(mask)));
}

std::string_view FindOperations::FindFirstNameInDirectoryView(std::string_view directory,
                                                              uint8_t mask) {
  if (!PutPattern(directory, kAllNamesBelow)) return TakeEntry(false);
  SelectDta(find_dta_);
  return TakeEntry(CallScanFindFirst(ReduceFindMask(mask)));
}

std::string_view FindOperations::FindNextNameView() {
  // A volume label ends its scan: there is only one.
  if (!scan_open_ || returned_volume_) return {};
  SelectDta(find_dta_);
  return TakeEntry(CallFindNext());
}

std::string_view FindOperations::FindEntryView(std::string_view path, uint8_t mask) {
  std::string_view name = FindFirstNameView(path, mask);
  const std::string_view own = WildFinalName(path);
  if (own.empty() || name.empty() || name == own) return name;
  while (!name.empty() && name != own) name = FindNextNameView();
  // No entry of that very name: what the pattern finds first.
  return name.empty() ? FindFirstNameView(path, mask) : name;
}

bool FindOperations::SkipNames(uint32_t count) {
  if (count == 0) return true;
  if (!scan_open_ || returned_volume_) return false;
  SelectDta(find_dta_);
  scan_open_ = machine_.RepeatFindNext(count);
  returned_volume_ = scan_open_ && ReturnedVolume();
  return scan_open_;
}

std::optional<uint8_t> FindOperations::FileAttributes(std::string_view path) {
  if (!PutPattern(path)) return std::nullopt;
  SelectDta(attribute_dta_);
  if (!CallFindFirst(kFindEveryEntry)) return std::nullopt;
  const std::string_view own = WildFinalName(path);
  if (own.empty() || ReadName(attribute_dta_) == own) return ReadAttribute(attribute_dta_);
  bool found = true;
  while (found && ReadName(attribute_dta_) != own) found = CallFindNext();
  // No entry of that very name: what the pattern finds first.
  if (!found && !CallFindFirst(kFindEveryEntry)) return std::nullopt;
  return ReadAttribute(attribute_dta_);
}

void FindOperations::GetDTA(uint16_t& segment, uint16_t& offset) {
  regs_.ax = dos::CallAx(dos::kGetDta);
  machine_.Intr(dos::kServiceVector, regs_);
  segment = regs_.es;
  offset = regs_.bx;
}

void FindOperations::SelectDta(FarPtr dta) {
  regs_.ax = dos::CallAx(dos::kSetDta);
  regs_.ds = dta.segment;
  regs_.dx = dta.offset;
  machine_.Intr(dos::kServiceVector, regs_);
}

bool FindOperations::PutPattern(std::string_view pattern, std::string_view suffix) {
  if (pattern.find('\0') != std::string_view::npos) return false;
  const size_t bytes = pattern.size() + suffix.size() + 1;
  if (bytes > pattern_buffer_bytes_) {
    // The machine frees nothing, so the buffer at least doubles: a walk
    // ever deeper costs a few buffers, not one a level.
    const size_t grown = std::max(bytes, pattern_buffer_bytes_ * 2);
    if (!machine_.CanAllocate(grown)) return false;
    pattern_buffer_ = machine_.Allocate(grown);
    pattern_buffer_bytes_ = grown;
  }
  // Put together first, so that memory is written once.
  pattern_bytes_.resize(pattern.size() + suffix.size() + 1);
  char* at = pattern_bytes_.data();
  if (!pattern.empty()) std::memcpy(at, pattern.data(), pattern.size());
  if (!suffix.empty()) std::memcpy(at + pattern.size(), suffix.data(), suffix.size());
  at[pattern.size() + suffix.size()] = '\0';
  machine_.WriteMemory(pattern_buffer_, Bytes(pattern_bytes_));
  return true;
}

bool FindOperations::CallFindFirst(uint8_t reduced_mask) {
  regs_.ax = dos::CallAx(dos::kFindFirst);
  regs_.cx = reduced_mask;
  regs_.ds = pattern_buffer_.segment;
  regs_.dx = pattern_buffer_.offset;
  machine_.Intr(dos::kServiceVector, regs_);
  return (regs_.flags & kCarryFlag) == 0;
}

bool FindOperations::CallScanFindFirst(uint8_t reduced_mask) {
  volume_scan_ = reduced_mask == kAttrVolume;
  return CallFindFirst(reduced_mask);
}

bool FindOperations::ReturnedVolume() {
  // Only a scan for volume labels returns one: no other needs the look.
  return volume_scan_ && (ReadAttribute(find_dta_) & kAttrVolume) != 0;
}

bool FindOperations::CallFindNext() {
  regs_.ax = dos::CallAx(dos::kFindNext);
  machine_.Intr(dos::kServiceVector, regs_);
  return (regs_.flags & kCarryFlag) == 0;
}

std::string_view FindOperations::TakeEntry(bool found) {
  while (found) {
    const std::string_view name = ReadName(find_dta_);
    if (!IsDotEntry(name)) {
      returned_volume_ = ReturnedVolume();
      scan_open_ = true;
      return name;
    }
    found = CallFindNext();
  }
  // The scan is over: further finds next would fail as this one did.
  scan_open_ = false;
  returned_volume_ = false;
  return {};
}

uint8_t FindOperations::ReadAttribute(FarPtr dta) {
  uint8_t attribute = 0;
  machine_.ReadMemory(At(dta, dta::kAttribute), {&attribute, 1});
  return attribute;
}

std::string_view FindOperations::ReadName(FarPtr dta) {
  // The field holds its name and a NUL.
  return machine_.ReadText(At(dta, dta::kName), dta::kLongNameBytes - 1);
}

}  // namespace nameseek
