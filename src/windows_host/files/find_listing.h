// A directory's listing as FindFirstFileExW gives it, on any thread: every
// entry but "." and "..", with its DOS attribute bits and its details, the
// DOS names made distinct.
#pragma once

#include <windows.h>

#include <string>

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

// Reads every entry of directory `path` (a long path, "\\?\D:\DIR") into
// `out` (empty on entry). False when it cannot be read to its end; `out`
// is then empty.
bool ReadFoundListing(std::wstring path, DirectoryListing& out);

}  // namespace nameseek
