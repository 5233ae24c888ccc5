/*
 * Reads a drive's directories for the read-ahead by path alone, so the parent handle and name
 * offset go unused and holding or closing a handle does nothing.
 */
#include "windows_host/files/windows_ahead_drive.h"

#include "windows_host/files/find_listing.h"
#include "windows_host/files/windows_drives.h"

namespace nameseek {

ReadAheadDrive::Outcome WindowsAheadDrive::ReadDirectory(int /*parent*/, std::string_view path,
                                                         size_t /*name_at*/, DirectoryListing& out,
                                                         int& opened) const {
  // The root gets a place with nothing known, so its own position is not compared.
  const FolderPlace place = path.empty() ? FolderPlace{} : PlaceBelow(root_, path);
  if (!ReadFoundListing(LongPathOf(drive_, path), place, out)) return Outcome::kUnreadable;
  // Set only on success; a failed read leaves it untouched.
  opened = 0;
  return Outcome::kListed;
}

std::optional<EntryDetails> WindowsAheadDrive::ReadDetails(int /*dir*/,
                                                           std::string_view /*host_name*/) const {
  return std::nullopt;
}

int WindowsAheadDrive::Hold(int /*handle*/) const { return 0; }

void WindowsAheadDrive::Close(int /*handle*/) const {}

}  // namespace nameseek
