// A directory entry as FindFirstFileExW reports it, seen as DOS sees one:
// its attribute bits as the file system has them, a directory that is a
// link never entered, and its date, time and size.
#pragma once

#include <windows.h>

#include <cstdint>

#include "dos_services/directory_listing.h"

namespace nameseek {

// The DOS attribute bits of an entry with Windows attributes `attributes`
// and, for a reparse point, reparse tag `tag`: read-only, hidden, system,
// directory and archive as they are, every other bit dropped. A directory
// that is a link (a junction, a mount point, a symbolic link: a reparse
// point whose tag names another place, or whose tag is not told) is never
// entered: it reads as a system entry, not a directory. A directory that
// is a reparse point of another kind (a cloud file's placeholder) is a
// directory.
uint8_t DosAttributesOf(uint32_t attributes, uint32_t tag);

// The entry's date and time (its last write, in local time), size (0 for
// a directory) and read-only bit; `zone` is the time zone to use, the
// machine's own when null.
EntryDetails DetailsOf(const WIN32_FIND_DATAW& found, const TIME_ZONE_INFORMATION* zone = nullptr);
// The same of an entry with Windows attributes `attributes`, last written
// at `last_write` and `size` bytes long.
EntryDetails DetailsOf(uint32_t attributes, FILETIME last_write, uint64_t size,
                       const TIME_ZONE_INFORMATION* zone = nullptr);

// True for the names "." and "..", which DOS does not list.
bool IsDotEntry(const wchar_t* name);

}  // namespace nameseek
