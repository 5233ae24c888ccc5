// The drives of the Linux host: the drive map (NAMESEEK_DRIVES or the
// mount table), the DOS answers about each drive, and its directories.
#include "linux_host/files/host_drives.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "linux_host/files/drive_map.h"
#include "linux_host/files/file_system_kind.h"
#include "linux_host/files/host_directory_source.h"
#include "linux_host/files/host_drive_space.h"
#include "linux_host/files/mount_table.h"

namespace nameseek {
namespace {

// Both the drive that number 0 stands for and the first letter given out from the mount table.
constexpr int kDriveC = 3;
constexpr uint16_t kLocalDeviceAttributes = 0x0040;
constexpr uint16_t kRemoteDeviceAttributes = 0x1000;

// One drive: the host directory it is, and its kind.
struct HostDrive {
  int drive = 0;  // 1 = A:
  std::string root;
  DriveKind kind = DriveKind::kLocal;
};

// Answers DOS drive calls from two tables filled together in the constructor and not changed
// afterwards: drives_ holds the root and kind, directories_ reads the entries. Directory calls
// pass their drive number on as it is; the space and attribute calls go through Find, which also
// accepts 0.
class LinuxHostDrives : public HostDrives {
 public:
  explicit LinuxHostDrives(const std::vector<HostDrive>& drives) {
    for (const HostDrive& drive : drives) {
      // The number is used as an index without a check, so it must be 1 to 26. When a number comes
      // twice, the later entry replaces the earlier one here.
      drives_[drive.drive] = drive;
      directories_.SetDrive(drive.drive, drive.root);
    }
  }

  bool ReadDirectory(int drive, std::string_view dir, DirectoryListing& out) override {
    return directories_.ReadDirectory(drive, dir, out);
  }

  std::optional<EntryDetails> ReadDetails(int drive, std::string_view dir,
                                          std::string_view host_name,
                                          uint8_t& attribute) override {
    return directories_.ReadDetails(drive, dir, host_name, attribute);
  }

  std::optional<DriveSpace> ClassicSpace(int drive) override {
    const HostDrive* found = Find(drive);
    if (found == nullptr) return std::nullopt;
    // The size is asked anew on each call, so free space follows the host. No drive gives nullopt;
    // a drive whose size cannot be read still gives an answer, so the caller can tell the two
    // apart.
    std::optional<FileSystemSize> size = FileSystemSizeOf(found->root);
    return size ? ClassicGeometry(*size) : UnreadableDriveGeometry();
  }

  std::optional<DriveSpace> ExtendedSpace(int drive) override {
    const HostDrive* found = Find(drive);
    if (found == nullptr) return std::nullopt;
    std::optional<FileSystemSize> size = FileSystemSizeOf(found->root);
    return size ? ExtendedGeometry(*size) : UnreadableDriveGeometry();
  }

  std::optional<uint16_t> DeviceAttributes(int drive) override {
    const HostDrive* found = Find(drive);
    if (found == nullptr) return std::nullopt;
    // DOS reports the drives that MSCDEX serves as remote, as it reports
    // network drives.
    return found->kind == DriveKind::kLocal ? kLocalDeviceAttributes : kRemoteDeviceAttributes;
  }

  // Counts the CD-ROM drives in bx and puts the first one in cx, numbered from 0 = A:. With
  // CD-ROMs at D: and E: (4 and 5) the answer is bx = 2, cx = 3.
  std::optional<MscdexAnswer> Mscdex() override {
    MscdexAnswer answer;
    for (const std::optional<HostDrive>& drive : drives_) {
      if (!drive || drive->kind != DriveKind::kCdrom) continue;
      // Must come before the increment: bx is still 0 only at the first CD-ROM, and the scan runs
      // upwards, so cx gets the lowest letter.
      if (answer.bx == 0) answer.cx = static_cast<uint16_t>(drive->drive - 1);
      ++answer.bx;
    }
    if (answer.bx == 0) return std::nullopt;
    return answer;
  }

 private:
  const HostDrive* Find(int drive) const {
    if (drive == 0) drive = kDriveC;  // the current drive
    // The range is tested before the array is indexed; slot 0 stays empty because 0 has already
    // become C:.
    if (drive < 1 || drive > 26 || !drives_[drive]) return nullptr;
    return &*drives_[drive];
  }

  std::array<std::optional<HostDrive>, 27> drives_;
  HostDirectorySource directories_;
};

// The directory an entry names, with links resolved; refuses one that is
// missing or not a directory.
std::string ResolvedDirectory(const DriveMapEntry& entry) {
  char resolved[PATH_MAX];
  if (realpath(entry.path.c_str(), resolved) == nullptr) {
    throw DriveMapError(DriveMapMessage(entry.text, "\"" + entry.path + "\": " + strerror(errno)));
  }
  struct stat st;
  // realpath also succeeds for a regular file, so the type needs a check of its own.
  if (stat(resolved, &st) != 0 || !S_ISDIR(st.st_mode)) {
    throw DriveMapError(DriveMapMessage(entry.text, "\"" + entry.path + "\" is not a directory"));
  }
  return resolved;
}

// A path that no listed mount holds counts as local.
DriveKind KindOfFileSystemHolding(const std::vector<Mount>& mounts, const std::string& path) {
  const Mount* mount = MountHolding(mounts, path);
  return mount != nullptr ? DriveKindOf(mount->type) : DriveKind::kLocal;
}

}  // namespace

// Builds the drives in the order of the map. One entry that does not resolve to a directory throws
// DriveMapError, and no drives are made at all.
std::unique_ptr<HostDrives> HostDrives::FromDriveMap(std::string_view map) {
  std::vector<DriveMapEntry> entries = ParseDriveMap(map);
  std::vector<Mount> mounts;
  bool mounts_read = false;
  std::vector<HostDrive> drives;
  for (const DriveMapEntry& entry : entries) {
    HostDrive drive;
    drive.drive = entry.drive;
    drive.root = ResolvedDirectory(entry);
    if (entry.kind) {
      drive.kind = *entry.kind;
    } else {
      // The mount table is read at most once, and only when an entry leaves its kind open. The
      // flag is separate because an empty table is a possible result and would otherwise be read
      // again.
      if (!mounts_read) mounts = ReadMountTable();
      mounts_read = true;
      // Looks up the resolved root, not the path as written: a link may lead to a file system of
      // another kind.
      drive.kind = KindOfFileSystemHolding(mounts, drive.root);
    }
    drives.push_back(std::move(drive));
  }
  return std::make_unique<LinuxHostDrives>(drives);
}

std::unique_ptr<HostDrives> HostDrives::FromMountTable() {
  std::vector<HostDrive> drives;
  int letter = kDriveC;
  for (MountedDrive& mounted : MountedDrives(ReadMountTable())) {
    // Letters follow the order of the list: the first mount becomes 3 (C:), the third 5 (E:).
    drives.push_back({letter++, std::move(mounted.path), mounted.kind});
  }
  return std::make_unique<LinuxHostDrives>(drives);
}

std::unique_ptr<HostDrives> HostDrives::FromEnvironment() {
  const char* map = getenv(kDriveMapVariable);
  // A variable that is set but empty still counts as a drive map; only an unset one leads to the
  // mount table.
  if (map != nullptr) return FromDriveMap(map);
  return FromMountTable();
}

}  // namespace nameseek
