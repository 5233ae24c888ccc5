/*
 * Runs directory scans for DOS find calls, with one reusable slot per DTA address. FindFirst
 * parses the pattern, lets ResolvePath drive Selection to fill the slot with positions in a cached
 * directory, then stamps a serial and writes the first entry; later calls look the slot up by that
 * serial and advance its index. WriteEntry queues a slot in pending_ when an entry's details are
 * not known yet, and BeforeMemoryAccess has to run ahead of the program's access so that
 * FillDetails can complete the fields.
 */
#include "dos_services/find_services.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "dos_services/entry_selection.h"
#include "dos_services/path_resolver.h"
#include "machine/dos_interface.h"
#include "machine/dta.h"
#include "machine/little_endian.h"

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

void WriteDetails(std::span<uint8_t> dta, uint8_t attribute, const EntryDetails& d) {
  // Callers pass the attribute without its read-only bit, so the bit in the DTA comes from the
  // details alone.
  dta[dta::kAttribute] = static_cast<uint8_t>(attribute | (d.read_only ? kAttrReadOnly : 0));
  Put16(dta, dta::kTime, d.time);
  Put16(dta, dta::kDate, d.date);
  // A size of 123456789h is stored as 23456789h here and 1 in the high half.
  Put32(dta, dta::kSizeLow, static_cast<uint32_t>(d.size));
  Put32(dta, dta::kSizeHigh, static_cast<uint32_t>(d.size >> 32));
}

// The dot entries have no place in the listing, so callers test for them before asking it for
// details.
bool IsSynthesised(uint32_t pos) { return pos == kDotEntry || pos == kDotDotEntry; }

}  // namespace

// The final name's entries in one directory, put into the new scan.
class FindServices::Selection : public FinalNameTry {
 public:
  Selection(FindServices& finds, Scan& scan, uint8_t mask)
      : finds_(finds), scan_(scan), mask_(mask) {}

  uint16_t Try(const std::shared_ptr<CachedDirectory>& dir, std::string_view final_upper) override {
    EntrySelection selection = SelectEntries(*dir, final_upper, mask_, scan_.picked);
    // Must come before the count is taken: if the closer look drops every match, the find fails
    // instead of starting an empty scan.
    if (selection.by_exact_name) finds_.KeepPresent(*dir, scan_.picked, mask_);
    const uint32_t dots = selection.every ? dir->LeadingDots(mask_) : 0;
    // With `every`, no positions are stored: 2 dot entries and 9 listed ones give 11, and
    // PositionAt(2) is listing entry 0.
    const size_t count = selection.every    ? dots + dir->listing().size()
                         : selection.shared ? selection.shared->size()
                                            : scan_.picked.size();
    if (count == 0) {
      return HasWildcards(final_upper) ? dos_error::kNoMoreFiles : dos_error::kFileNotFound;
    }
    // The reference is swapped only when the directory differs; a new slot hands GiveBack an empty
    // pointer.
    if (scan_.dir != dir) finds_.cache_.GiveBack(std::exchange(scan_.dir, dir));
    scan_.shared = std::move(selection.shared);
    scan_.every = selection.every;
    scan_.dots = dots;
    scan_.count = count;
    finds_.cache_.ScanStartsIn(*dir);
    return 0;
  }

 private:
  FindServices& finds_;
  Scan& scan_;
  uint8_t mask_;
};

FindServices::FindServices(DirectorySource& source, DtaBytes dta_bytes)
    : cache_(source), dta_bytes_(std::move(dta_bytes)) {}

FindServices::~FindServices() = default;

uint16_t FindServices::FindFirst(uint32_t dta, std::string_view pattern, uint8_t mask,
                                 int current_drive) {
  const bool parsed = pattern_.Parse(pattern, current_drive);
  // Whatever happens, the DTA's old scan is over.
  Scan& scan = SlotFor(dta);
  WriteSerial(scan.bytes, 0);
  WroteInto(scan);
  if (!parsed) {
    Close(scan);
    return dos_error::kPathNotFound;
  }

  Selection selection(*this, scan, mask);
  if (uint16_t error = ResolvePath(cache_, pattern_, selection)) {
    Close(scan);
    return error;
  }
  scan.open = true;
  scan.serial = next_serial_++;
  scan.mask = mask;
  scan.next = 0;
  // No WroteInto is needed here, because WriteEntry calls it right after for the same DTA.
  WriteSerial(scan.bytes, scan.serial);
  WriteEntry(scan, scan.PositionAt(scan.next++));
  return 0;
}

bool FindServices::RepeatFindNext(uint32_t dta, uint32_t count) {
  if (count == 0) return true;
  Scan* scan = ScanOf(dta);
  if (!scan) return false;
  // Cannot wrap: FindNext and the clamp below never let next pass count.
  const size_t remaining = scan->count - scan->next;
  if (remaining == 0) return false;
  // Only the last entry reached is written. With 11 positions and next at 1, a count of 11 gives a
  // step of 10, writes index 10 and returns false.
  const size_t step = std::min<size_t>(count, remaining);
  scan->next += step;
  WriteEntry(*scan, scan->PositionAt(scan->next - 1));
  return step == count;
}

void FindServices::FillDetailsWithin(uint32_t begin, uint32_t end) {
  // Backwards, since a scan filled leaves the list.
  for (size_t k = pending_.size(); k-- > 0;) {
    Scan& scan = scans_[pending_[k]];
    if (TouchesDetails(scan.dta, begin, end)) FillDetails(scan);
  }
}

FindServices::Scan& FindServices::SlotFor(uint32_t dta) {
  Scan* free = nullptr;
  for (Scan& scan : scans_) {
    if (scan.dta == dta) {
      // Over, though its directory is let go only when another takes its
      // place (mostly it is the same again).
      scan.open = false;
      scan.next = 0;
      ClearPending(scan);
      return scan;
    }
    // Reaching the end leaves a scan open, so a slot passes to another DTA only after a failed
    // find first has closed it.
    if (!scan.open && !free) free = &scan;
  }
  // May move all slots, so no Scan reference or pointer may be kept across this call; pending_
  // holds indexes for that reason.
  if (!free) free = &scans_.emplace_back();
  free->dta = dta;
  free->bytes = dta_bytes_(dta);
  free->name_bytes_in_use = dta::kLongNameBytes;
  free->name_text = kUnknownText;
  for (Scan& scan : scans_) {
    scan.overlaps_other = false;
    for (const Scan& other : scans_) scan.overlaps_other |= Overlap(scan, other);
  }
  return *free;
}

bool FindServices::Overlap(const Scan& a, const Scan& b) {
  // DTAs exactly dta::kBytes apart share nothing.
  return &a != &b && a.dta < b.dta + dta::kBytes && b.dta < a.dta + dta::kBytes;
}

void FindServices::WroteInto(const Scan& scan) {
  if (!scan.overlaps_other) return;
  for (Scan& other : scans_) {
    if (Overlap(scan, other)) {
      other.name_bytes_in_use = dta::kLongNameBytes;
      other.name_text = kUnknownText;
    }
  }
}

void FindServices::Close(Scan& scan) {
  scan.open = false;
  scan.shared.reset();
  cache_.GiveBack(std::move(scan.dir));  // which leaves scan.dir empty
  scan.picked.clear();
  scan.every = false;
  scan.count = 0;
  scan.next = 0;
  ClearPending(scan);
}

void FindServices::SetPending(Scan& scan, uint32_t entry) {
  if (!scan.details_pending) {
    pending_.push_back(static_cast<size_t>(&scan - scans_.data()));
    only_pending_dta_ = scans_[pending_.front()].dta;
  }
  scan.details_pending = true;
  scan.pending_entry = entry;
}

void FindServices::ClearPending(Scan& scan) {
  if (!scan.details_pending) return;
  scan.details_pending = false;
  const size_t index = static_cast<size_t>(&scan - scans_.data());
  // Always found, since details_pending is true exactly while the slot's index is in pending_.
  const auto it = std::find(pending_.begin(), pending_.end(), index);
  *it = pending_.back();
  pending_.pop_back();
  // The removal may have changed the front, which BeforeMemoryAccess relies on when a single DTA
  // waits.
  if (!pending_.empty()) only_pending_dta_ = scans_[pending_.front()].dta;
}

// The name and the attribute byte go in at once; the rest when the program
// reads it, unless the directory knows it already.
void FindServices::WriteEntry(Scan& scan, uint32_t pos) {
  const std::span<uint8_t> bytes = scan.bytes;
  const std::string_view name = scan.dir->NameAt(pos);
  const uint8_t attribute = AttributeWithout(scan.dir->AttributeAt(pos), kAttrReadOnly);
  // Every byte from the attribute on is the entry's or 0.
  bytes[dta::kAttribute] = attribute;
  std::memset(bytes.data() + dta::kTime, 0, dta::kName - dta::kTime);
  std::memset(bytes.data() + dta::kSizeHigh, 0, dta::kBytes - dta::kSizeHigh);
  std::memcpy(bytes.data() + dta::kName, name.data(), name.size());
  // After a 200-byte name, "B" clears the 199 bytes behind it; a longer name needs no clearing, as
  // 0s already follow.
  if (scan.name_bytes_in_use > name.size()) {
    std::memset(bytes.data() + dta::kName + name.size(), 0, scan.name_bytes_in_use - name.size());
  }
  scan.name_bytes_in_use = name.size();
  // A name with a 0 byte inside reads as a shorter text than its size, so its length is not
  // vouched for.
  scan.name_text = scan.dir->listing().SomeDosNameHoldsNul() ? kUnknownText : name.size();
  WroteInto(scan);
  if (IsSynthesised(pos)) {
    ClearPending(scan);
    return;
  }
  scan.dir->NoteReturned(pos);
  if (const auto& known = scan.dir->listing().Details(pos)) {
    ClearPending(scan);
    WriteDetails(bytes, attribute, *known);
  } else if (scan.details_pending) {
    scan.pending_entry = pos;  // the scan waits already
  } else {
    SetPending(scan, pos);
  }
}

void FindServices::FillDetails(Scan& scan) {
  const uint32_t entry = scan.pending_entry;
  // Cleared before the lookup, so a failed lookup is not repeated on each later access to this
  // DTA.
  ClearPending(scan);
  // An entry that vanished keeps time, date and size 0.
  if (const auto details = DetailsOf(*scan.dir, entry)) {
    // The attribute is read again because DetailsOf may just have corrected it.
    WriteDetails(scan.bytes, AttributeWithout(scan.dir->AttributeAt(entry), kAttrReadOnly),
                 *details);
    WroteInto(scan);
  }
}

std::optional<EntryDetails> FindServices::DetailsOf(CachedDirectory& dir, uint32_t entry) {
  DirectoryListing& listing = dir.listing();
  if (const auto& known = listing.Details(entry)) return known;
  // ReadDetails may change this copy; the listing takes it over only on success. A failure stores
  // nothing, so a later call asks the source again.
  uint8_t attribute = listing.Attribute(entry);
  auto details = cache_.source().ReadDetails(dir.drive(), cache_.HostPathOf(dir),
                                             listing.HostName(entry), attribute);
  if (!details) return std::nullopt;
  dir.SetAttribute(entry, AttributeWithout(attribute, kAttrReadOnly));
  listing.SetDetails(entry, *details);
  return details;
}

// An exact-name find looks at its entries at once: one that has vanished,
// or whose corrected attribute no longer passes the mask, is not found.
void FindServices::KeepPresent(CachedDirectory& dir, ScanPositions& positions, uint8_t mask) {
  size_t kept = 0;
  for (const uint32_t pos : positions) {
    // DetailsOf has to run first, as it may correct the attribute that PassesMask then tests.
    // Survivors are moved forward in place and keep their order.
    if (!IsSynthesised(pos) && (!DetailsOf(dir, pos) || !PassesMask(dir.AttributeAt(pos), mask))) {
      continue;
    }
    positions[kept++] = pos;
  }
  positions.resize(kept);
}

}  // namespace nameseek
