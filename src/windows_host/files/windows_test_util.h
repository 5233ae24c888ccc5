// For the Windows host's tests: a temporary directory tree on a real
// drive, made and taken away through Windows' own calls.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace nameseek::testing {

// A fresh directory below the temporary directory, removed with all it
// holds when the tree goes.
class TempTree {
 public:
  TempTree();
  ~TempTree();
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  // The drive the tree is on (1 = A:) and its path below the drive's
  // root, names joined by "/", as the directory source takes it.
  int drive() const { return drive_; }
  const std::string& dir() const { return dir_; }
  // The Windows path of `relative` (names joined by "\") in the tree.
  std::wstring PathOf(std::wstring_view relative) const;

  void MakeDirectory(std::wstring_view relative) const;
  // Makes a file of `size` bytes (made sparse where it can be) with
  // attributes `attributes` and a last write at `when` (UTC).
  void MakeFile(std::wstring_view relative, uint64_t size,
                DWORD attributes = FILE_ATTRIBUTE_ARCHIVE,
                FILETIME when = FILETIME{0x5F5E1000, 0x01DA75F5}) const;

 private:
  std::wstring root_;  // "\\?\C:\...\nameseek-test-..."
  int drive_ = 0;
  std::string dir_;
};

}  // namespace nameseek::testing
