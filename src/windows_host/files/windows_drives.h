// The drives of the Windows host: the machine's drive letters, what kind
// each is (GetDriveTypeW), the DOS answers about them (free space, remote
// test, MSCDEX), and their directories read with FindFirstFileExW, read
// ahead of the walk on threads of their own when the host asks for it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "dos_services/directory_listing.h"
#include "dos_services/dos_machine.h"
#include "host_common/drive_answers.h"
#include "host_common/drive_kind.h"
#include "host_common/read_ahead.h"
#include "machine/drive_number.h"
#include "windows_host/files/find_listing.h"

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
class WindowsDrives : public DirectorySource, public DriveAnswers {
 public:
  // Reads directories ahead of the walk on `threads` - 1 threads of their
  // own (none when `threads` is 1, the default), and `more_when_slow` more
  // while the disk is slow to answer.
  void SetReadAheadThreads(size_t threads, size_t more_when_slow = 0);

  // The kind of drive `drive`; nothing when it does not exist.
  std::optional<DriveKind> KindOf(int drive) const;

  // A drive that is missing, or has no medium, answers nothing.
  std::optional<DriveSpace> ClassicSpace(int drive) override;
  std::optional<DriveSpace> ExtendedSpace(int drive) override;
  std::optional<uint16_t> DeviceAttributes(int drive) override;
  std::optional<MscdexAnswer> Mscdex() override;

  // An entry's attribute holds the bits as the file system has them (a
  // directory that is a link reads as a system entry); every entry comes
  // with its details. A folder that is not a plain folder where its path
  // says (one swapped for a link, or reached through one) cannot be read.
  bool ReadDirectory(int drive, std::string_view dir, DirectoryListing& out) override;
  std::optional<EntryDetails> ReadDetails(int drive, std::string_view dir,
                                          std::string_view host_name, uint8_t& attribute) override;

 private:
  // Drive `drive` as the read-ahead reads it.
  const std::shared_ptr<const ReadAheadDrive>& AheadOf(int drive);
  // Where drive `drive`'s root truly is, found out when the walk reads the
  // root (`again`) or first needs it.
  const FolderPlace& RootPlaceOf(int drive, bool again);

  DriveTable<FolderPlace> roots_;
  DriveTable<std::shared_ptr<const ReadAheadDrive>> ahead_;
  // Last, so that its workers stop before anything they read from goes.
  std::unique_ptr<ReadAhead> read_ahead_;
};

}  // namespace nameseek
