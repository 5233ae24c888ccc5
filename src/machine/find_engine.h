// The find services (INT 21h functions 4Eh and 4Fh) over a machine's
// directory source: one scan state per DTA, directories served from memory
// while they stay on the current path, and the time, date and size of an
// entry fetched only when the program reads them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>

#include "machine/directory_cache.h"
#include "machine/directory_listing.h"

namespace nameseek {

class FindEngine {
 public:
  // The dta::kBytes bytes of the DTA at linear address `linear`.
  using DtaBytes = std::function<std::span<uint8_t>(uint32_t linear)>;

  FindEngine(DirectorySource& source, DtaBytes dta_bytes);
  ~FindEngine();
  FindEngine(const FindEngine&) = delete;
  FindEngine& operator=(const FindEngine&) = delete;

  // Function 4Eh on the DTA at `dta`: ends that DTA's scan, starts a new
  // one for `pattern` ("[X:][\]dir\...\name"; without a drive, on
  // `current_drive`) and `mask`, and fills the DTA with the first entry.
  // 0, or the DOS error code (2, 3 or 12h).
  uint16_t FindFirst(uint32_t dta, std::string_view pattern, uint8_t mask, int current_drive);
  // Function 4Fh on the DTA at `dta`: 0, or 12h at the end of the scan or
  // when the DTA holds no scan (its reserved bytes were changed).
  uint16_t FindNext(uint32_t dta);
  // What `count` FindNext calls would do, stopping at the first failure;
  // true when all succeeded. Costs the same whatever the count.
  bool RepeatFindNext(uint32_t dta, uint32_t count);

  // Called before the program reads or writes memory [begin, end): the
  // time, date, size and read-only bit of a DTA whose fields lie there are
  // filled in first.
  void BeforeMemoryAccess(uint32_t begin, uint32_t end);

  // Forgets the directories read so far: the next finds read them again.
  // Open scans keep what they have.
  void ForgetDirectories() { cache_.Clear(); }

 private:
  struct Scan {
    uint32_t serial = 0;
    uint8_t mask = 0;
    std::shared_ptr<CachedDirectory> dir;
    std::shared_ptr<const ScanPositions> positions;
    size_t next = 0;                  // index in positions of the next entry
    std::optional<uint32_t> pending;  // entry whose details the DTA still lacks
  };

  Scan* ScanOf(uint32_t dta);
  void WriteEntry(uint32_t dta, Scan& scan, uint32_t pos);
  void FillDetails(uint32_t dta, Scan& scan);
  std::optional<EntryDetails> DetailsOf(CachedDirectory& dir, uint32_t entry);
  std::shared_ptr<const ScanPositions> PresentOnly(CachedDirectory& dir,
                                                   const ScanPositions& positions, uint8_t mask);

  DirectoryCache cache_;
  DtaBytes dta_bytes_;
  std::unordered_map<uint32_t, Scan> scans_;
  uint32_t next_serial_ = 0x4E530001;
};

}  // namespace nameseek
