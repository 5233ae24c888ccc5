#include "windows_host/files/find_listing.h"

#include <memory>

#include "host_common/backslash_names.h"
#include "machine/dos_interface.h"
#include "machine/dta.h"
#include "windows_host/files/found_entry.h"
#include "windows_host/io/utf16.h"

namespace nameseek {
namespace {

// What a read of a folder's entries asks for at once.
constexpr DWORD kEntryBytes = 64 * 1024;

// Owns a handle of CreateFileW.
class OwnedHandle {
 public:
  explicit OwnedHandle(HANDLE handle) : handle_(handle) {}
  ~OwnedHandle() {
    if (ok()) CloseHandle(handle_);
  }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  bool ok() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

// Opens folder `path` to be read; with `link_itself`, a reparse point as
// it is, never what a link points to. Others may rename or remove it
// meanwhile.
HANDLE OpenFolder(const std::wstring& path, bool link_itself = true) {
  const DWORD flags =
      FILE_FLAG_BACKUP_SEMANTICS | (link_itself ? FILE_FLAG_OPEN_REPARSE_POINT : DWORD{0});
  return CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                     flags, nullptr);
}

std::wstring FinalPathOfHandle(HANDLE handle) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()),
                                              FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0) return {};
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    path.resize(n + 1);  // n: the size needed, its NUL counted
  }
}

// What the open `folder` is, for the walk: not a folder at all, a folder
// it enters (not a link: Windows shows the link itself, opened as it is),
// or such a folder that a file system filter keeps (a reparse point that
// is no link, a cloud file's placeholder).
enum class FolderKind { kNone, kPlain, kKeptByAFilter };
FolderKind KindOf(HANDLE folder) {
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (!GetFileInformationByHandleEx(folder, FileAttributeTagInfo, &tag, sizeof tag)) {
    return FolderKind::kNone;
  }
  if ((DosAttributesOf(tag.FileAttributes, tag.ReparseTag) & kAttrDirectory) == 0) {
    return FolderKind::kNone;
  }
  return (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? FolderKind::kKeptByAFilter
                                                             : FolderKind::kPlain;
}

// The path of the open `folder` below its volume's root ("\\DIR"); empty
// when Windows cannot tell.
std::wstring BelowVolumeOf(HANDLE folder) {
  constexpr DWORD kBytes = sizeof(FILE_NAME_INFO) + 32 * 1024 * sizeof(wchar_t);
  const auto buffer = std::make_unique<LONGLONG[]>(kBytes / sizeof(LONGLONG) + 1);
  if (!GetFileInformationByHandleEx(folder, FileNameInfo, buffer.get(), kBytes)) return {};
  const auto* info = reinterpret_cast<const FILE_NAME_INFO*>(buffer.get());
  return std::wstring(info->FileName, info->FileNameLength / sizeof(wchar_t));
}

bool SameNames(std::wstring_view a, std::wstring_view b) {
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// True when the open `folder` is at `place`: where it was opened from, no
// link on the way (Wine follows every link, the last one too, and shows
// what it reached; where it is tells that).
bool IsInPlace(HANDLE folder, const FolderPlace& place) {
  if (!place.final_path.empty()) {
    const std::wstring final_path = FinalPathOfHandle(folder);
    if (!final_path.empty()) return SameNames(final_path, place.final_path);
  }
  if (place.below_volume.empty()) return place.final_path.empty();
  BY_HANDLE_FILE_INFORMATION info{};
  return GetFileInformationByHandle(folder, &info) && info.dwVolumeSerialNumber == place.volume &&
         SameNames(BelowVolumeOf(folder), place.below_volume);
}

bool IsDotName(const wchar_t* name, size_t length) {
  return (length == 1 && name[0] == L'.') || (length == 2 && name[0] == L'.' && name[1] == L'.');
}

void AddEntry(const FILE_ID_BOTH_DIR_INFO& entry, std::string& name, DirectoryListing& out) {
  const size_t length = entry.FileNameLength / sizeof(wchar_t);
  if (IsDotName(entry.FileName, length)) return;
  name.clear();
  AppendUtf8Of(std::wstring_view(entry.FileName, length), name);
  // A reparse point's tag comes where the size of its extended attributes
  // would.
  const uint32_t tag = (entry.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? entry.EaSize : 0;
  uint8_t bits = DosAttributesOf(entry.FileAttributes, tag);
  const EntryDetails details = DetailsOf(
      entry.FileAttributes,
      FILETIME{entry.LastWriteTime.LowPart, static_cast<DWORD>(entry.LastWriteTime.HighPart)},
      static_cast<uint64_t>(entry.EndOfFile.QuadPart));
  if (!HoldsBackslash(name)) {
    out.AddUpperCased(name, AttributeWithout(bits, kAttrReadOnly), details);
    return;
  }
  // No Windows name holds "\"; Wine shows one of a Unix name as it is. A
  // path to such a folder names another one ("A\B" is B in A): it is
  // never entered, as a link is not. The DOS name of any such entry
  // shows the "\" as its stand-in, so that its path names it alone.
  if ((bits & kAttrDirectory) != 0) {
    bits = static_cast<uint8_t>(AttributeWithout(bits, kAttrDirectory) | kAttrSystem);
  }
  std::string dos_name;
  DosNameShowingBackslash(name, dos_name);
  out.Add(name, dos_name, AttributeWithout(bits, kAttrReadOnly), details);
}

// Reads the entries of the open `folder` into `out`; false when they
// cannot be read to their end.
bool ReadEntries(HANDLE folder, DirectoryListing& out) {
  const auto buffer = std::make_unique<LONGLONG[]>(kEntryBytes / sizeof(LONGLONG));
  std::string name;  // an entry's name in UTF-8
  while (GetFileInformationByHandleEx(folder, FileIdBothDirectoryInfo, buffer.get(), kEntryBytes)) {
    const char* at = reinterpret_cast<const char*>(buffer.get());
    for (;;) {
      const auto& entry = *reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(at);
      AddEntry(entry, name, out);
      if (entry.NextEntryOffset == 0) break;
      at += entry.NextEntryOffset;
    }
  }
  // An empty root (no "." and "..") has no entry to begin with.
  const DWORD error = GetLastError();
  return error == ERROR_NO_MORE_FILES || error == ERROR_FILE_NOT_FOUND;
}

}  // namespace

HANDLE FindFirst(const std::wstring& pattern, WIN32_FIND_DATAW& found) {
  // The basic information leaves out the 8.3 name, which is not used; the
  // large fetch asks for many entries a call.
  return FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                          FIND_FIRST_EX_LARGE_FETCH);
}

FolderPlace PlaceOf(const std::wstring& path) {
  OwnedHandle folder(OpenFolder(path));
  FolderPlace place;
  if (!folder.ok()) return place;
  place.final_path = FinalPathOfHandle(folder.get());
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileInformationByHandle(folder.get(), &info)) {
    place.volume = info.dwVolumeSerialNumber;
    place.below_volume = BelowVolumeOf(folder.get());
  }
  return place;
}

namespace {

// `base` and below it `dir`, its names joined by "\"; `base` as it is
// when it is empty.
std::wstring JoinBelow(std::wstring_view base, std::string_view dir) {
  std::wstring joined(base);
  if (joined.empty() || dir.empty()) return joined;
  if (joined.back() == L'\\') joined.pop_back();
  joined.push_back(L'\\');
  const size_t start = joined.size();
  AppendUtf16Of(dir, joined);
  for (size_t i = start; i < joined.size(); ++i) {
    if (joined[i] == L'/') joined[i] = L'\\';
  }
  return joined;
}

}  // namespace

FolderPlace PlaceBelow(const FolderPlace& root, std::string_view dir) {
  return FolderPlace{JoinBelow(root.final_path, dir), root.volume,
                     JoinBelow(root.below_volume, dir)};
}

bool ReadFoundListing(const std::wstring& path, const FolderPlace& place, DirectoryListing& out) {
  OwnedHandle as_it_is(OpenFolder(path));
  const FolderKind kind = as_it_is.ok() ? KindOf(as_it_is.get()) : FolderKind::kNone;
  // A folder that a filter keeps lists its entries only as the filter
  // shows it: opened again so. A link put in its place meanwhile would be
  // followed, and is then not where the folder is.
  OwnedHandle as_shown(kind == FolderKind::kKeptByAFilter ? OpenFolder(path, false)
                                                          : INVALID_HANDLE_VALUE);
  const HANDLE folder = as_shown.ok() ? as_shown.get() : as_it_is.get();
  if (kind == FolderKind::kNone || !IsInPlace(folder, place) || !ReadEntries(folder, out)) {
    out.Clear();
    return false;
  }
  // Names that differ only in case (a folder that tells case apart)
  // upper-case alike; DOS names do not.
  out.MakeDosNamesDistinct();
  return true;
}

}  // namespace nameseek
