/*
 * Answers for the machine's drives by asking Windows, and reads their directories with or without
 * a read-ahead. The space answers and the device attributes go through KindOf first, so a number
 * out of range or a missing drive ends there. ReadDirectory takes a listing from the read-ahead
 * when it has one and reads the folder itself otherwise; either way it then passes the listing to
 * Follow, so that the folders below can be read before they are asked for.
 */
#include "windows_host/files/windows_drives.h"

#include "machine/dos_interface.h"
#include "machine/drive_number.h"
#include "machine/dta.h"
#include "windows_host/files/drive_space.h"
#include "windows_host/files/find_listing.h"
#include "windows_host/files/found_entry.h"
#include "windows_host/files/windows_ahead_drive.h"
#include "windows_host/io/utf16.h"

namespace nameseek {
namespace {

// "D:\", the form the drive calls take.
std::wstring RootOf(int drive) { return Utf16Of(DriveRootOf(drive)); }

std::optional<ClusterCounts> ClusterCountsOf(const std::wstring& root) {
  DWORD sectors_per_cluster = 0, bytes_per_sector = 0, free_clusters = 0, total_clusters = 0;
  if (!GetDiskFreeSpaceW(root.c_str(), &sectors_per_cluster, &bytes_per_sector, &free_clusters,
                         &total_clusters)) {
    return std::nullopt;
  }
  return ClusterCounts{sectors_per_cluster, bytes_per_sector, free_clusters, total_clusters};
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
  // The prefix and root, such as \\?\D:\, take seven characters, so the loop starts at the first
  // name. Windows does not turn "/" into "\" in a path with this prefix, so it must be done here.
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
  // Without the cluster counts the answer still goes on, with a cluster size of 0. The product is
  // made in 64 bits: 8 sectors of 512 bytes give 4096.
  const uint64_t cluster_bytes =
      counts ? uint64_t{counts->sectors_per_cluster} * counts->bytes_per_sector : 0;
  // Of the two free counts the one open to this user is passed on, which a quota can make smaller
  // than `free`.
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
    // Bit 0 stands for A:, so drive 4 (D:) is bit 3. Letters without a drive are passed over
    // without asking for their kind.
    if ((letters & (DWORD{1} << (drive - kFirstDrive))) == 0) return std::nullopt;
    return KindOf(drive);
  });
}

void WindowsDrives::SetReadAheadThreads(size_t threads, size_t more_when_slow) {
  read_ahead_.reset();
  // `threads` counts the walk's own thread, so 0 and 1 leave no read-ahead, whatever
  // `more_when_slow` says. The test also keeps `threads` - 1 from wrapping below zero.
  if (threads < 2) return;
  ReadAhead::Limits limits;
  limits.workers = threads - 1 + more_when_slow;
  limits.workers_for_slow_disks = more_when_slow;
  // A directory is read by its path: nothing stays open between reads.
  limits.descriptors = size_t{1} << 30;
  read_ahead_ = std::make_unique<ReadAhead>(limits);
}

const std::shared_ptr<const ReadAheadDrive>& WindowsDrives::AheadOf(int drive) {
  std::shared_ptr<const ReadAheadDrive>& ahead = ahead_[drive];
  if (ahead == nullptr)
    ahead = std::make_shared<const WindowsAheadDrive>(drive, RootPlaceOf(drive, false));
  return ahead;
}

const FolderPlace& WindowsDrives::RootPlaceOf(int drive, bool again) {
  FolderPlace& root = roots_[drive];
  // Both parts empty means not found out yet, so a place that came back empty is asked for again
  // at the next call.
  if ((root.final_path.empty() && root.below_volume.empty()) || again) {
    root = PlaceOf(LongPathOf(drive, ""));
  }
  return root;
}

bool WindowsDrives::ReadDirectory(int drive, std::string_view dir, DirectoryListing& out) {
  if (!IsDriveNumber(drive)) return false;
  if (read_ahead_) {
    if (read_ahead_->Take(drive, dir, out)) {
      // What the read-ahead had no room to follow, it follows now.
      read_ahead_->Follow(drive, AheadOf(drive), dir, 0, out);
      return true;
    }
  }
  // The root is where it is; every folder below it must be where its
  // path says.
  const FolderPlace& root = RootPlaceOf(drive, dir.empty());
  const FolderPlace place = dir.empty() ? FolderPlace{} : PlaceBelow(root, dir);
  if (!ReadFoundListing(LongPathOf(drive, dir), place, out)) return false;
  if (read_ahead_) read_ahead_->Follow(drive, AheadOf(drive), dir, 0, out);
  return true;
}

std::optional<EntryDetails> WindowsDrives::ReadDetails(int drive, std::string_view dir,
                                                       std::string_view host_name,
                                                       uint8_t& attribute) {
  if (!IsDriveNumber(drive)) return std::nullopt;
  std::wstring path = LongPathOf(drive, dir);
  // The root's path ends in "\" already; a folder's path, such as \\?\D:\GAMES, does not.
  if (path.back() != L'\\') path.push_back(L'\\');
  AppendUtf16Of(host_name, path);
  WIN32_FIND_DATAW found;
  FindHandle find(FindFirst(path, found));
  if (!find.ok()) return std::nullopt;
  // Read-only is told by the details, not here. A name that was not found has returned above and
  // left `attribute` as it was.
  attribute =
      AttributeWithout(DosAttributesOf(found.dwFileAttributes, found.dwReserved0), kAttrReadOnly);
  return DetailsOf(found);
}

}  // namespace nameseek
