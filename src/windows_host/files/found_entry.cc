/*
 * Puts a Windows directory entry's attributes, last write time and size into DOS terms, the
 * attribute bits apart from the details, since only they depend on the reparse tag.
 */
#include "windows_host/files/found_entry.h"

#include "machine/dos_interface.h"
#include "machine/dta.h"
#include "windows_host/files/file_time.h"

namespace nameseek {
namespace {

// Windows and DOS give these five attributes the same values, so a mask alone converts them:
// 0x2021 becomes 0x21.
constexpr uint8_t kBitsAsTheyAre =
    kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrDirectory | kAttrArchive;

bool IsLink(uint32_t tag) { return tag == 0 || IsReparseTagNameSurrogate(tag); }

}  // namespace

uint8_t DosAttributesOf(uint32_t attributes, uint32_t tag) {
  auto bits = static_cast<uint8_t>(attributes & kBitsAsTheyAre);
  const bool directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  const bool reparse_point = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  // A file that is a link keeps its bits; a junction, 0x410, becomes 0x04.
  if (directory && reparse_point && IsLink(tag)) {
    // Links can make loops (a profile's "Application Data" inside itself)
    // and lead to other drives: like a directory link on Linux, they are
    // never walked.
    bits = static_cast<uint8_t>(AttributeWithout(bits, kAttrDirectory) | kAttrSystem);
  }
  return bits;
}

EntryDetails DetailsOf(const WIN32_FIND_DATAW& found, const TIME_ZONE_INFORMATION* zone) {
  // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
  return DetailsOf(found.dwFileAttributes, found.ftLastWriteTime,
                   (static_cast<uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow, zone);
}

EntryDetails DetailsOf(uint32_t attributes, FILETIME last_write, uint64_t size,
                       const TIME_ZONE_INFORMATION* zone) {
  EntryDetails details;
  const DosDateTime when = DosDateTimeOfFileTime(last_write, zone);
  details.date = when.date;
  details.time = when.time;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) details.size = size;
  details.read_only = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  return details;
}

bool IsDotEntry(const wchar_t* name) {
  // Each character is tested before the next is read, so a short name is not read past its NUL.
  return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

}  // namespace nameseek
