/*
 * Makes a scratch directory for a test and deletes it again with Win32 calls. The constructor
 * builds one base path and derives from it the "\\?\" root used by PathOf, the drive number and
 * the slash-joined directory. The making methods go through PathOf and report failures as test
 * failures, while the removal in the destructor ignores them.
 */
#include "windows_host/files/windows_test_util.h"

#include <gtest/gtest.h>

#include "machine/drive_number.h"
#include "windows_host/io/utf16.h"

namespace nameseek::testing {
namespace {

void RemoveTree(const std::wstring& path) {
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileExW((path + L"\\*").c_str(), FindExInfoBasic, &found,
                                 FindExSearchNameMatch, nullptr, 0);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      // Entering "." would recurse without end; `continue` still runs the FindNextFileW in the
      // loop's condition.
      if (name == L"." || name == L"..") continue;
      const std::wstring child = path + L"\\" + name;
      // DeleteFileW refuses a read-only file, and MakeFile can make one.
      SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
      const bool directory = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      const bool link = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
      // A link to a directory is removed itself and never entered, so what it points to keeps its
      // files.
      if (directory && !link) {
        RemoveTree(child);
      } else if (directory) {
        RemoveDirectoryW(child.c_str());
      } else {
        DeleteFileW(child.c_str());
      }
    } while (FindNextFileW(find, &found));
    // An open search handle would keep the directory from being removed below.
    FindClose(find);
  }
  RemoveDirectoryW(path.c_str());
}

}  // namespace

TempTree::TempTree() {
  wchar_t temp[MAX_PATH];
  const DWORD n = GetTempPathW(MAX_PATH, temp);
  EXPECT_TRUE(n > 3 && temp[1] == L':') << "no temporary directory on a drive";
  static int count = 0;
  std::wstring base(temp, n);
  if (base.back() != L'\\') base.push_back(L'\\');
  // The process id keeps test programs running at once apart, the counter the trees within one.
  base +=
      L"nameseek-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++count);
  root_ = L"\\\\?\\" + base;
  EXPECT_TRUE(CreateDirectoryW(root_.c_str(), nullptr)) << GetLastError();
  drive_ = DriveNumberOfLetter(static_cast<char>(base[0]));
  // Drops the three characters "C:\": "C:\Temp\nameseek-test-7-1" becomes
  // "Temp/nameseek-test-7-1".
  dir_ = Utf8Of(std::wstring_view(base).substr(3));
  for (char& c : dir_) {
    if (c == '\\') c = '/';
  }
}

TempTree::~TempTree() { RemoveTree(root_); }

std::wstring TempTree::PathOf(std::wstring_view relative) const {
  return root_ + L"\\" + std::wstring(relative);
}

void TempTree::MakeDirectory(std::wstring_view relative) const {
  EXPECT_TRUE(CreateDirectoryW(PathOf(relative).c_str(), nullptr)) << GetLastError();
}

void TempTree::MakeFile(std::wstring_view relative, uint64_t size, DWORD attributes,
                        FILETIME when) const {
  const std::wstring path = PathOf(relative);
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  // A failed ASSERT leaves only this method; the calling test goes on.
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
  DWORD ignored = 0;
  // The result is ignored: without sparse support the file still gets its size.
  DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored, nullptr);
  LARGE_INTEGER end;
  end.QuadPart = static_cast<LONGLONG>(size);
  EXPECT_TRUE(SetFilePointerEx(file, end, nullptr, FILE_BEGIN));
  EXPECT_TRUE(SetEndOfFile(file));
  EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &when));
  CloseHandle(file);
  EXPECT_TRUE(SetFileAttributesW(path.c_str(), attributes)) << GetLastError();
}

}  // namespace nameseek::testing
