#include "windows_host/files/windows_drives.h"

#include "machine/drive_number.h"
#include "machine/dta.h"
#include "windows_host/files/drive_space.h"
#include "windows_host/files/found_entry.h"
#include "windows_host/io/utf16.h"

namespace nameseek {
namespace {

// "D:\", the form the drive calls take.
std::wstring RootOf(int drive) {
  return std::wstring{static_cast<wchar_t>(DriveLetterOf(drive)), L':', L'\\'};
}

std::optional<ClusterCounts> ClusterCountsOf(const std::wstring& root) {
  DWORD sectors_per_cluster = 0, bytes_per_sector = 0, free_clusters = 0, total_clusters = 0;
  if (!GetDiskFreeSpaceW(root.c_str(), &sectors_per_cluster, &bytes_per_sector, &free_clusters,
                         &total_clusters)) {
    return std::nullopt;
  }
  return ClusterCounts{sectors_per_cluster, bytes_per_sector, free_clusters, total_clusters};
}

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

HANDLE FindFirst(const std::wstring& pattern, WIN32_FIND_DATAW& found) {
  // The basic information leaves out the 8.3 name, which is not used; the
  // large fetch asks for many entries a call.
  return FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                          FIND_FIRST_EX_LARGE_FETCH);
}

}  // namespace

std::optional<DriveKind> KindOfDriveType(UINT type) {
  switch (type) {
    case DRIVE_NO_ROOT_DIR:
      return std::nullopt;
    case DRIVE_REMOTE:
      return DriveKind::kRemote;
    case DRIVE_CDROM:
      return DriveKind::kCdrom;
    default:  // DRIVE_FIXED, DRIVE_REMOVABLE, DRIVE_RAMDISK, DRIVE_UNKNOWN
      return DriveKind::kLocal;
  }
}

std::wstring LongPathOf(int drive, std::string_view dir) {
  std::wstring path = L"\\\\?\\" + RootOf(drive);
  AppendUtf16Of(dir, path);
  for (size_t i = 7; i < path.size(); ++i) {
    if (path[i] == L'/') path[i] = L'\\';
  }
  return path;
}

std::optional<DriveKind> WindowsDrives::KindOf(int drive) const {
  if (!IsDriveNumber(drive)) return std::nullopt;
  return KindOfDriveType(GetDriveTypeW(RootOf(drive).c_str()));
}

std::optional<DriveSpace> WindowsDrives::ClassicSpace(int drive) {
  if (!KindOf(drive)) return std::nullopt;
  const std::optional<ClusterCounts> counts = ClusterCountsOf(RootOf(drive));
  if (!counts) return std::nullopt;
  return ClassicSpaceOf(*counts);
}

std::optional<DriveSpace> WindowsDrives::ExtendedSpace(int drive) {
  if (!KindOf(drive)) return std::nullopt;
  const std::wstring root = RootOf(drive);
  ULARGE_INTEGER available{}, total{}, free{};
  if (!GetDiskFreeSpaceExW(root.c_str(), &available, &total, &free)) return std::nullopt;
  const std::optional<ClusterCounts> counts = ClusterCountsOf(root);
  const uint64_t cluster_bytes =
      counts ? uint64_t{counts->sectors_per_cluster} * counts->bytes_per_sector : 0;
  return ExtendedSpaceOf(cluster_bytes, total.QuadPart, available.QuadPart);
}

std::optional<uint16_t> WindowsDrives::DeviceAttributes(int drive) {
  const std::optional<DriveKind> kind = KindOf(drive);
  if (!kind) return std::nullopt;
  return DeviceAttributesOf(*kind);
}

std::optional<MscdexAnswer> WindowsDrives::Mscdex() {
  const DWORD letters = GetLogicalDrives();
  return MscdexAnswerOf([&](int drive) -> std::optional<DriveKind> {
    if ((letters & (DWORD{1} << (drive - kFirstDrive))) == 0) return std::nullopt;
    return KindOf(drive);
  });
}

bool WindowsDrives::ReadDirectory(int drive, std::string_view dir, DirectoryListing& out) {
  if (!IsDriveNumber(drive)) return false;
  std::wstring pattern = LongPathOf(drive, dir);
  if (pattern.back() != L'\\') pattern.push_back(L'\\');
  pattern.push_back(L'*');
  WIN32_FIND_DATAW found;
  FindHandle find(FindFirst(pattern, found));
  if (!find.ok()) return GetLastError() == ERROR_FILE_NOT_FOUND;  // an empty root
  do {
    AddEntry(found, out);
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

void WindowsDrives::AddEntry(const WIN32_FIND_DATAW& found, DirectoryListing& out) {
  if (IsDotEntry(found.cFileName)) return;
  name_.clear();
  AppendUtf8Of(found.cFileName, name_);
  const uint8_t bits = DosAttributesOf(found.dwFileAttributes, found.dwReserved0);
  out.AddUpperCased(name_, bits & ~kAttrReadOnly, DetailsOf(found));
}

std::optional<EntryDetails> WindowsDrives::ReadDetails(int drive, std::string_view dir,
                                                       std::string_view host_name,
                                                       uint8_t& attribute) {
  if (!IsDriveNumber(drive)) return std::nullopt;
  std::wstring path = LongPathOf(drive, dir);
  if (path.back() != L'\\') path.push_back(L'\\');
  AppendUtf16Of(host_name, path);
  WIN32_FIND_DATAW found;
  FindHandle find(FindFirst(path, found));
  if (!find.ok()) return std::nullopt;
  attribute = DosAttributesOf(found.dwFileAttributes, found.dwReserved0) & ~kAttrReadOnly;
  return DetailsOf(found);
}

}  // namespace nameseek
