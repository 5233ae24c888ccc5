// File system types sorted into kinds of drive.
#include "linux_host/drives/file_system_kind.h"

#include <algorithm>
#include <iterator>

namespace nameseek {
namespace {

constexpr std::string_view kFusePrefix = "fuse.";

// Kernel and memory file systems, and read-only packed images (snaps,
// live systems), which hold nothing a user keeps.
constexpr std::string_view kNotDrives[] = {
    "proc",   "sysfs",        "cgroup",    "cgroup2", "devpts",     "devtmpfs",    "tmpfs",
    "ramfs",  "rootfs",       "debugfs",   "tracefs", "securityfs", "pstore",      "bpf",
    "mqueue", "hugetlbfs",    "configfs",  "fusectl", "autofs",     "binfmt_misc", "rpc_pipefs",
    "nsfs",   "efivarfs",     "selinuxfs", "smackfs", "apparmorfs", "nfsd",        "sockfs",
    "pipefs", "anon_inodefs", "overlay",   "aufs",    "squashfs",   "cramfs",      "erofs",
    "zonefs", "devfs",        "usbfs",     "xenfs",   "gadgetfs",
};

constexpr std::string_view kLocal[] = {
    "ext2",
    "ext3",
    "ext4",
    "xfs",
    "btrfs",
    "vfat",
    "msdos",
    "exfat",
    "ntfs",
    "ntfs3",
    "f2fs",
    "jfs",
    "reiserfs",
    "zfs",
    "hfs",
    "hfsplus",
    "apfs",
    "fuseblk",
    "bcachefs",
    "nilfs2",
    "ufs",
    "minix",
    "gfs2",
    "ocfs2",
    // Folders a virtual machine's host shares with it.
    "virtiofs",
    "vboxsf",
    "drvfs",
};

constexpr std::string_view kRemote[] = {
    "nfs",       "nfs4",   "cifs",  "smb3", "smbfs", "9p",     "afs",  "ceph",
    "glusterfs", "lustre", "ncpfs", "coda", "davfs", "beegfs", "gpfs", "orangefs",
};

constexpr std::string_view kDiscs[] = {"iso9660", "udf"};

// FUSE file systems that reach over the network.
constexpr std::string_view kRemoteFuse[] = {
    "sshfs",  "rclone", "s3fs",    "gcsfuse", "glusterfs",     "ceph-fuse", "smbnetfs", "curlftpfs",
    "davfs2", "goofys", "juicefs", "httpfs2", "mountpoint-s3", "blobfuse2", "blobfuse", "onedriver",
};

// FUSE file systems that show disc images.
constexpr std::string_view kDiscFuse[] = {"fuseiso", "fuseiso9660", "iso9660"};

// FUSE file systems that are views the system makes, or packed images.
constexpr std::string_view kNotDriveFuse[] = {
    "gvfsd-fuse",         "portal",         "lxcfs", "snapfuse", "squashfuse", "squashfuse_ll",
    "appimagelauncherfs", "vmware-vmblock", "doc",
};

template <size_t N>
bool Holds(const std::string_view (&names)[N], std::string_view name) {
  return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

FileSystemClass ClassifyFuse(std::string_view subtype) {
  if (Holds(kRemoteFuse, subtype)) return FileSystemClass::kRemote;
  if (Holds(kDiscFuse, subtype)) return FileSystemClass::kDisc;
  if (Holds(kNotDriveFuse, subtype)) return FileSystemClass::kNotADrive;
  return FileSystemClass::kLocal;
}

// Folders a virtual machine's host shares with it: served by the host,
// which may stop answering as a network server may.
constexpr std::string_view kSharedByTheHost[] = {"virtiofs", "vboxsf", "drvfs"};

}  // namespace

bool MayHoldItsCaller(std::string_view type) {
  if (type == "fuse" || type == "fuseblk" || type.starts_with(kFusePrefix)) return true;
  return Holds(kRemote, type) || Holds(kSharedByTheHost, type);
}

FileSystemClass ClassifyFileSystem(std::string_view type) {
  if (type.starts_with(kFusePrefix)) return ClassifyFuse(type.substr(kFusePrefix.size()));
  if (type == "fuse") return FileSystemClass::kLocal;
  if (Holds(kNotDrives, type)) return FileSystemClass::kNotADrive;
  if (Holds(kLocal, type)) return FileSystemClass::kLocal;
  if (Holds(kRemote, type)) return FileSystemClass::kRemote;
  if (Holds(kDiscs, type)) return FileSystemClass::kDisc;
  return FileSystemClass::kUnknown;
}

DriveKind DriveKindOf(std::string_view type) {
  switch (ClassifyFileSystem(type)) {
    case FileSystemClass::kRemote:
      return DriveKind::kRemote;
    case FileSystemClass::kDisc:
      return DriveKind::kCdrom;
    default:
      return DriveKind::kLocal;
  }
}

}  // namespace nameseek
