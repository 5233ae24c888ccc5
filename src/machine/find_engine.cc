/*
 * Answers find-first and find-next calls by writing directory entries into a DTA in the machine's
 * memory. FindFirst resolves the pattern, fixes the list of positions and keeps it as a scan under
 * the DTA's address; FindNext and RepeatFindNext step through that list. A scan is found again
 * only when the address and the serial in the DTA both match. Time, date and size may stay
 * pending, so BeforeMemoryAccess has to run before the program reads those fields.
 */
#include "machine/find_engine.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "machine/dos_errors.h"
#include "machine/dta.h"
#include "machine/entry_selection.h"
#include "machine/find_pattern.h"
#include "machine/little_endian.h"
#include "machine/path_resolver.h"

namespace nameseek {
namespace {

// The scan's serial sits in the DTA's reserved bytes, followed by its
// complement, so that stray bytes are not taken for a scan.
constexpr size_t kSerialBytes = 8;
static_assert(kSerialBytes <= dta::kReservedBytes);

void WriteSerial(std::span<uint8_t> dta, uint32_t serial) {
  Put32(dta, dta::kReserved, serial);
  Put32(dta, dta::kReserved + 4, ~serial);
}

// A DTA full of zeros holds no scan, not even for serial 0, whose complement is FFFFFFFFh.
bool HoldsSerial(std::span<const uint8_t> dta, uint32_t serial) {
  return Get32(dta, dta::kReserved) == serial && Get32(dta, dta::kReserved + 4) == ~serial;
}

void WriteDetails(std::span<uint8_t> dta, uint8_t attribute, const EntryDetails& d) {
  dta[dta::kAttribute] = static_cast<uint8_t>(attribute | (d.read_only ? kAttrReadOnly : 0));
  Put16(dta, dta::kTime, d.time);
  Put16(dta, dta::kDate, d.date);
  Put32(dta, dta::kSizeLow, static_cast<uint32_t>(d.size));
  // A size of 140000000h bytes is stored as 40000000h in the low field and 1 here.
  Put32(dta, dta::kSizeHigh, static_cast<uint32_t>(d.size >> 32));
}

// Both ranges exclude their end, so ranges that merely touch do not overlap.
bool Overlaps(uint32_t begin, uint32_t end, uint32_t field_begin, uint32_t field_end) {
  return begin < field_end && field_begin < end;
}

bool IsSynthesised(uint32_t pos) { return pos == kDotEntry || pos == kDotDotEntry; }

}  // namespace

FindEngine::FindEngine(DirectorySource& source, DtaBytes dta_bytes)
    : cache_(source), dta_bytes_(std::move(dta_bytes)) {}

FindEngine::~FindEngine() = default;

uint16_t FindEngine::FindFirst(uint32_t dta, std::string_view pattern, uint8_t mask,
                               int current_drive) {
  // Whatever happens, the DTA's old scan is over.
  scans_.erase(dta);
  WriteSerial(dta_bytes_(dta), 0);
  const auto parsed = ParseFindPattern(pattern, current_drive);
  if (!parsed) return dos_error::kPathNotFound;

  Scan scan;
  // Fills `scan` only when there is something to return, so an accepted scan has at least one
  // position.
  const FinalNameTry try_final = [&](const std::shared_ptr<CachedDirectory>& dir,
                                     std::string_view final_upper) -> uint16_t {
    EntrySelection selection = SelectEntries(*dir, final_upper, mask);
    auto positions = selection.by_exact_name ? PresentOnly(*dir, *selection.positions, mask)
                                             : selection.positions;
    if (positions->empty()) {
      return HasWildcards(final_upper) ? dos_error::kNoMoreFiles : dos_error::kFileNotFound;
    }
    scan.dir = dir;
    scan.positions = std::move(positions);
    return 0;
  };
  if (uint16_t error = ResolvePath(cache_, *parsed, try_final)) return error;

  scan.serial = next_serial_++;
  scan.mask = mask;
  // Stored before the entry is written, because WriteEntry records pending details in the scan it
  // is given, and that must be the one later calls find.
  Scan& open = scans_[dta] = std::move(scan);
  WriteSerial(dta_bytes_(dta), open.serial);
  WriteEntry(dta, open, (*open.positions)[open.next++]);
  return 0;
}

uint16_t FindEngine::FindNext(uint32_t dta) {
  Scan* scan = ScanOf(dta);
  if (!scan || scan->next >= scan->positions->size()) return dos_error::kNoMoreFiles;
  WriteEntry(dta, *scan, (*scan->positions)[scan->next++]);
  return 0;
}

// Does the work of `count` FindNext calls but writes only the last entry. With 10 positions and
// next at 4, a count of 3 writes position 6 and returns true; a count of 9 writes position 9, the
// last, and returns false.
bool FindEngine::RepeatFindNext(uint32_t dta, uint32_t count) {
  if (count == 0) return true;
  Scan* scan = ScanOf(dta);
  if (!scan) return false;
  const size_t remaining = scan->positions->size() - scan->next;
  if (remaining == 0) return false;
  const size_t step = std::min<size_t>(count, remaining);
  scan->next += step;
  WriteEntry(dta, *scan, (*scan->positions)[scan->next - 1]);
  return step == count;
}

void FindEngine::BeforeMemoryAccess(uint32_t begin, uint32_t end) {
  for (auto& [dta, scan] : scans_) {
    if (!scan.pending) continue;
    // Name and attribute are left out because WriteEntry has already stored them. An access to
    // bytes 15h up to but not including 16h reads nothing from the source; one that reaches 16h
    // does.
    if (Overlaps(begin, end, dta + dta::kTime, dta + dta::kName) ||
        Overlaps(begin, end, dta + dta::kSizeHigh, dta + dta::kSizeHigh + 4)) {
      FillDetails(dta, scan);
    }
  }
}

FindEngine::Scan* FindEngine::ScanOf(uint32_t dta) {
  auto it = scans_.find(dta);
  if (it == scans_.end()) return nullptr;
  // A program that has overwritten the reserved bytes has no scan here any more.
  if (!HoldsSerial(dta_bytes_(dta), it->second.serial)) return nullptr;
  return &it->second;
}

// The name and the attribute byte go in at once; the rest when the program
// reads it, unless the directory knows it already.
void FindEngine::WriteEntry(uint32_t dta, Scan& scan, uint32_t pos) {
  std::span<uint8_t> bytes = dta_bytes_(dta);
  const std::string_view name = scan.dir->NameAt(pos);
  const uint8_t attribute = scan.dir->AttributeAt(pos) & ~kAttrReadOnly;
  // Clears the previous entry up to the end of the name field, which also supplies the NUL that
  // the copy below leaves out. The serial lies before this range and survives.
  std::fill(bytes.begin() + dta::kAttribute, bytes.begin() + dta::kName + dta::kLongNameBytes, 0);
  Put32(bytes, dta::kSizeHigh, 0);
  bytes[dta::kAttribute] = attribute;
  std::memcpy(bytes.data() + dta::kName, name.data(), name.size());
  // Otherwise details still pending for the previous entry would be written over this one.
  scan.pending.reset();
  if (IsSynthesised(pos)) return;
  if (const auto& known = scan.dir->listing().Details(pos)) {
    WriteDetails(bytes, attribute, *known);
  } else {
    scan.pending = pos;
  }
}

void FindEngine::FillDetails(uint32_t dta, Scan& scan) {
  const uint32_t entry = *scan.pending;
  // Cleared first, so an entry that has vanished is not asked for again at the next access.
  scan.pending.reset();
  // An entry that vanished keeps time, date and size 0.
  if (const auto details = DetailsOf(*scan.dir, entry)) {
    WriteDetails(dta_bytes_(dta), scan.dir->AttributeAt(entry) & ~kAttrReadOnly, *details);
  }
}

std::optional<EntryDetails> FindEngine::DetailsOf(CachedDirectory& dir, uint32_t entry) {
  DirectoryListing& listing = dir.listing();
  if (const auto& known = listing.Details(entry)) return known;
  uint8_t attribute = listing.Attribute(entry);
  auto details =
      cache_.source().ReadDetails(dir.drive(), dir.host_path(), listing.HostName(entry), attribute);
  if (!details) return std::nullopt;
  // Goes through the directory, not the listing, so that position lists made with the old
  // attribute are dropped. The read-only bit is left to the details, from which WriteDetails adds
  // it.
  dir.SetAttribute(entry, attribute & ~kAttrReadOnly);
  listing.SetDetails(entry, *details);
  return details;
}

// An exact-name find looks at its entries at once: one that has vanished,
// or whose corrected attribute no longer passes the mask, is not found.
std::shared_ptr<const ScanPositions> FindEngine::PresentOnly(CachedDirectory& dir,
                                                             const ScanPositions& positions,
                                                             uint8_t mask) {
  auto present = std::make_shared<ScanPositions>();
  for (uint32_t pos : positions) {
    // DetailsOf has to come first, since it may correct the attribute that the mask test then
    // reads. The dot entries have no listing entry to look up and are kept as they are.
    if (!IsSynthesised(pos) && (!DetailsOf(dir, pos) || !PassesMask(dir.AttributeAt(pos), mask))) {
      continue;
    }
    present->push_back(pos);
  }
  return present;
}

}  // namespace nameseek
