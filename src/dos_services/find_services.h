// The machine's DOS find services (INT 21h functions 4Eh and 4Fh), which the
// program's find operations call, over a machine's
// directory source: one scan state per DTA, directories served from memory
// while they stay on the current path, and the time, date and size of an
// entry fetched only when the program reads them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "dos_services/directory_cache.h"
#include "dos_services/directory_listing.h"
#include "dos_services/find_pattern.h"
#include "machine/dos_interface.h"
#include "machine/dta.h"
#include "machine/little_endian.h"

namespace nameseek {

class FindServices {
 public:
  // The dta::kBytes bytes of the DTA at linear address `linear`; they stay
  // where they are while the find services live, and only the find
  // services write them but for what AfterMemoryWrite reports.
  using DtaBytes = std::function<std::span<uint8_t>(uint32_t linear)>;

  FindServices(DirectorySource& source, DtaBytes dta_bytes);
  ~FindServices();
  FindServices(const FindServices&) = delete;
  FindServices& operator=(const FindServices&) = delete;

  // Function 4Eh on the DTA at `dta`: ends that DTA's scan, starts a new
  // one for `pattern` ("[X:][\]dir\...\name"; without a drive, on
  // `current_drive`) and `mask`, and fills the DTA with the first entry.
  // 0, or the DOS error code (2, 3 or 12h). `pattern` may lie in the
  // DTA's own bytes: it is read before the DTA is written.
  uint16_t FindFirst(uint32_t dta, std::string_view pattern, uint8_t mask, int current_drive);
  // Function 4Fh on the DTA at `dta`: 0, or 12h at the end of the scan or
  // when the DTA holds no scan (its reserved bytes were changed).
  uint16_t FindNext(uint32_t dta) {
    Scan* scan = ScanOf(dta);
    if (!scan || scan->next >= scan->count) return dos_error::kNoMoreFiles;
    WriteEntry(*scan, scan->PositionAt(scan->next++));
    return 0;
  }
  // What `count` FindNext calls would do, stopping at the first failure;
  // true when all succeeded. Costs the same whatever the count.
  bool RepeatFindNext(uint32_t dta, uint32_t count);

  // Called before the program reads or writes memory [begin, end): the
  // time, date, size and read-only bit of a DTA whose fields lie there are
  // filled in first.
  void BeforeMemoryAccess(uint32_t begin, uint32_t end) {
    if (pending_.empty()) return;
    // Mostly one DTA waits, and the program reads its name or attribute.
    if (pending_.size() == 1 && !TouchesDetails(only_pending_dta_, begin, end)) return;
    FillDetailsWithin(begin, end);
  }

  // The length of the text at `linear` (up to its first 0 byte, at most
  // `limit` bytes) when that is the name field of a DTA that holds the
  // name the find services put there, and no other scan's DTA shares its
  // bytes: what the program reads of each name it is given, known without
  // a look at the bytes (and with no details to fill: a name's text lies
  // apart from them).
  std::optional<size_t> KnownNameText(uint32_t linear, size_t limit) const {
    for (const Scan& scan : scans_) {
      if (scan.dta + dta::kName != linear) continue;
      if (scan.name_text == kUnknownText || scan.overlaps_other || limit > dta::kLongNameBytes) {
        return std::nullopt;
      }
      return std::min(scan.name_text, limit);
    }
    return std::nullopt;
  }

  // Called after the program (or DOS on its behalf) wrote memory
  // [begin, end): a DTA's name field there no longer holds only what the
  // find services put in.
  void AfterMemoryWrite(uint32_t begin, uint32_t end) {
    for (Scan& scan : scans_) {
      if (begin < scan.dta + dta::kSizeHigh && scan.dta + dta::kName < end) {
        scan.name_bytes_in_use = dta::kLongNameBytes;
        scan.name_text = kUnknownText;
      }
    }
  }

  // Forgets the directories read so far: the next finds read them again.
  // Open scans keep what they have.
  void ForgetDirectories() { cache_.Clear(); }

 private:
  static constexpr size_t kUnknownText = SIZE_MAX;

  // The scan of one DTA. Slots are kept for the next scans, with their
  // storage; the program uses a few DTAs, so they are found by a look at
  // each.
  struct Scan {
    uint32_t dta = 0;
    std::span<uint8_t> bytes;  // the DTA's
    bool open = false;
    uint32_t serial = 0;
    uint8_t mask = 0;
    std::shared_ptr<CachedDirectory> dir;
    // The directory's own list of positions, or null for `picked`; or
    // neither, when `every` position of the directory is returned: the
    // first `dots` of the two dot entries, then each entry.
    std::shared_ptr<const ScanPositions> shared;
    ScanPositions picked;
    bool every = false;
    uint32_t dots = 0;
    size_t count = 0;  // how many positions the scan returns
    size_t next = 0;   // the index of the next one
    // The entry whose details the DTA still lacks.
    bool details_pending = false;
    uint32_t pending_entry = 0;
    // How much of the DTA's name field may hold other bytes than 0 (what
    // follows is known to be 0s, so an entry clears only up to there).
    size_t name_bytes_in_use = dta::kLongNameBytes;
    // The length of the name field's text, when the entry written last
    // left it known; else kUnknownText.
    size_t name_text = kUnknownText;
    // True when another scan's DTA shares bytes with this one's.
    bool overlaps_other = false;

    const ScanPositions& positions() const { return shared ? *shared : picked; }
    uint32_t PositionAt(size_t k) const {
      if (!every) return positions()[k];
      return k < dots ? kDotEntry + static_cast<uint32_t>(k) : static_cast<uint32_t>(k - dots);
    }
  };
  class Selection;

  // The open scan of `dta` whose serial the DTA still holds.
  Scan* ScanOf(uint32_t dta) {
    for (Scan& scan : scans_) {
      if (scan.dta != dta) continue;
      return scan.open && HoldsSerial(scan) ? &scan : nullptr;
    }
    return nullptr;
  }
  // True when the DTA of `scan` still holds its serial, followed by its
  // complement (so that stray bytes are not taken for a scan).
  static bool HoldsSerial(const Scan& scan) {
    return Get32(scan.bytes, dta::kReserved) == scan.serial &&
           Get32(scan.bytes, dta::kReserved + 4) == ~scan.serial;
  }
  // The slot for a new scan of `dta`, its old scan ended.
  Scan& SlotFor(uint32_t dta);
  void Close(Scan& scan);
  // True when the DTAs of two different scans share bytes.
  static bool Overlap(const Scan& a, const Scan& b);
  // The find services wrote into the DTA of `scan`: the scans whose DTAs
  // overlap it no longer know their name fields.
  void WroteInto(const Scan& scan);
  void SetPending(Scan& scan, uint32_t entry);
  void ClearPending(Scan& scan);
  void WriteEntry(Scan& scan, uint32_t pos);
  // True when [begin, end) holds a byte of the time, date or size fields
  // of the DTA at `dta`.
  static bool TouchesDetails(uint32_t dta, uint32_t begin, uint32_t end) {
    return (begin < dta + dta::kName && dta + dta::kTime < end) ||
           (begin < dta + dta::kSizeHigh + 4 && dta + dta::kSizeHigh < end);
  }
  void FillDetailsWithin(uint32_t begin, uint32_t end);
  void FillDetails(Scan& scan);
  std::optional<EntryDetails> DetailsOf(CachedDirectory& dir, uint32_t entry);
  // Drops from `positions` the entries that vanished or whose corrected
  // attribute no longer passes `mask`.
  void KeepPresent(CachedDirectory& dir, ScanPositions& positions, uint8_t mask);

  DirectoryCache cache_;
  DtaBytes dta_bytes_;
  std::vector<Scan> scans_;
  // The indexes in scans_ of the scans whose DTA lacks details, and the
  // DTA of the first of them.
  std::vector<size_t> pending_;
  uint32_t only_pending_dta_ = 0;
  FindPattern pattern_;
  uint32_t next_serial_ = 0x4E530001;
};

}  // namespace nameseek
