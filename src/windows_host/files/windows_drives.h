// The drives of the Windows host: the machine's drive letters, what kind
// each is (GetDriveTypeW), the DOS answers about them (free space, remote
// test, MSCDEX), and their directories read with FindFirstFileExW.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "dos_services/directory_listing.h"
#include "dos_services/dos_machine.h"
#include "host_common/drive_kind.h"

namespace nameseek {

// The kind of a drive whose GetDriveTypeW answer is `type`: local for
// fixed, removable and RAM disks (and a type Windows cannot tell), remote
// for a network drive; nothing when there is no such drive (no root
// directory).
std::optional<DriveKind> KindOfDriveType(UINT type);

// `dir` (host names joined by "/", empty for the root) of drive `drive`
// (1 = A:) as a path that Windows takes at any length: "\\?\D:\dir".
std::wstring LongPathOf(int drive, std::string_view dir);

// Reads the machine's drives, asking Windows at every call: a drive that
// is connected or gets its medium during the run answers from then on.
// Windows must not ask for a missing medium (SetErrorMode, done by the
// host): a drive without one answers as DOS's invalid drive.
class WindowsDrives : public DirectorySource {
 public:
  // The kind of drive `drive`; nothing when it does not exist.
  std::optional<DriveKind> KindOf(int drive) const;

  // Free space for INT 21h 36h (values clamped to 16 bits) and 7303h;
  // nothing for a drive that does not answer (missing, no medium).
  std::optional<DriveSpace> ClassicSpace(int drive) const;
  std::optional<DriveSpace> ExtendedSpace(int drive) const;
  // IOCTL 4409h's device attribute word of the drive's kind; nothing for a
  // drive that does not exist.
  std::optional<uint16_t> DeviceAttributes(int drive) const;
  // MSCDEX's answer: the count of CD-ROM drives and the first of them;
  // nothing when there is none.
  std::optional<MscdexAnswer> Mscdex() const;

  // An entry's attribute holds the bits as the file system has them (a
  // directory that is a link reads as a system entry); every entry comes
  // with its details.
  bool ReadDirectory(int drive, std::string_view dir, DirectoryListing& out) override;
  std::optional<EntryDetails> ReadDetails(int drive, std::string_view dir,
                                          std::string_view host_name, uint8_t& attribute) override;

 private:
  void AddEntry(const WIN32_FIND_DATAW& found, DirectoryListing& out);

  std::string name_;  // scratch: the name of an entry in UTF-8
};

}  // namespace nameseek
