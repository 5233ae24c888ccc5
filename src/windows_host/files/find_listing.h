// A folder's listing, on any thread: every entry but "." and "..", with
// its DOS attribute bits and its details, the DOS names made distinct.
// The folder is opened once, with a link not followed, and read by that
// handle only when it is a plain folder where its path says it is: a
// folder swapped for a link (a junction, a symbolic link) after its parent
// was read is never entered, nor one reached through such a link.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "dos_services/directory_listing.h"

namespace nameseek {

// Owns a search handle of FindFirstFileExW.
class FindHandle {
 public:
  explicit FindHandle(HANDLE handle) : handle_(handle) {}
  ~FindHandle() {
    if (ok()) FindClose(handle_);
  }
  FindHandle(const FindHandle&) = delete;
  FindHandle& operator=(const FindHandle&) = delete;
  bool ok() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

// The first entry that `pattern` matches, into `found`; its search handle,
// or INVALID_HANDLE_VALUE and GetLastError.
HANDLE FindFirst(const std::wstring& pattern, WIN32_FIND_DATAW& found);

// Where a folder truly is, links resolved, as Windows tells it of the
// folder's open handle: its final path ("\\?\D:\DIR",
// "\\?\UNC\server\share\DIR"), or where Windows cannot give that (Wine,
// past 260 characters) its volume's serial number and its path below the
// volume's root ("\DIR").
struct FolderPlace {
  std::wstring final_path;  // empty when Windows cannot tell
  DWORD volume = 0;
  std::wstring below_volume;  // empty when Windows cannot tell
};

// The place of folder `path` (a long path, "\\?\D:\DIR"); nothing known
// when it cannot be opened.
FolderPlace PlaceOf(const std::wstring& path);

// The place that folder `dir` (host names joined by "/", empty for the
// root) of a drive whose root's place is `root` must have.
FolderPlace PlaceBelow(const FolderPlace& root, std::string_view dir);

// Reads every entry of folder `path` (a long path, "\\?\D:\DIR") into
// `out` (empty on entry). The folder must be at `place` (its names
// compared ignoring case); a place with nothing known is not looked at.
// False when it cannot be read to its end, is not a plain folder or is
// not in its place; `out` is then empty.
bool ReadFoundListing(const std::wstring& path, const FolderPlace& place, DirectoryListing& out);

}  // namespace nameseek
