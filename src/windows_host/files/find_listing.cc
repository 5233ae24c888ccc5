#include "windows_host/files/find_listing.h"

#include "machine/dta.h"
#include "windows_host/files/found_entry.h"
#include "windows_host/io/utf16.h"

namespace nameseek {
namespace {

void AddEntry(const WIN32_FIND_DATAW& found, std::string& name, DirectoryListing& out) {
  if (IsDotEntry(found.cFileName)) return;
  name.clear();
  AppendUtf8Of(found.cFileName, name);
  const uint8_t bits = DosAttributesOf(found.dwFileAttributes, found.dwReserved0);
  out.AddUpperCased(name, bits & ~kAttrReadOnly, DetailsOf(found));
}

}  // namespace

HANDLE FindFirst(const std::wstring& pattern, WIN32_FIND_DATAW& found) {
  // The basic information leaves out the 8.3 name, which is not used; the
  // large fetch asks for many entries a call.
  return FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                          FIND_FIRST_EX_LARGE_FETCH);
}

bool ReadFoundListing(std::wstring path, DirectoryListing& out) {
  if (path.back() != L'\\') path.push_back(L'\\');
  path.push_back(L'*');
  WIN32_FIND_DATAW found;
  FindHandle find(FindFirst(path, found));
  if (!find.ok()) return GetLastError() == ERROR_FILE_NOT_FOUND;  // an empty root
  std::string name;                                               // an entry's name in UTF-8
  do {
    AddEntry(found, name, out);
  } while (FindNextFileW(find.get(), &found));
  if (GetLastError() != ERROR_NO_MORE_FILES) {
    out.Clear();
    return false;
  }
  // Names that differ only in case (a directory that tells case apart)
  // upper-case alike; DOS names do not.
  out.MakeDosNamesDistinct();
  return true;
}

}  // namespace nameseek
