// What a mounted file system is to nameseek, by its type as the mount
// table names it: a local disk, a network share, a disc image, or not a
// drive at all (the kernel's pseudo file systems, memory file systems,
// packed read-only images).
#pragma once

#include <string_view>

#include "host_common/drive_kind.h"

namespace nameseek {

// How a file system type counts when the drives are taken from the mount
// table.
enum class FileSystemClass {
  kNotADrive,  // pseudo, memory, image or otherwise holds no files of a user
  kLocal,      // a disk file system, or a FUSE file system that stores files
  kRemote,     // a network file system
  kDisc,       // a CD, DVD or disc image
  kUnknown,    // a type not known here: a drive only when it is mounted from a device
};

// The class of file system type `type` (the mount table's name: "ext4",
// "nfs4", "fuse.sshfs", ...).
FileSystemClass ClassifyFileSystem(std::string_view type);

// True for a file system whose calls may hold the caller for ever: one
// served by a process (every FUSE file system, fuseblk too), by a server
// on the network (NFS, CIFS/SMB, 9p, Ceph, GlusterFS, AFS, Lustre and the
// rest of the network types), or by a virtual machine's host (virtiofs,
// vboxsf, drvfs). A server that stops leaves the kernel waiting for its
// answer, where no signal reaches. Disk file systems answer or fail.
bool MayHoldItsCaller(std::string_view type);

// The drive kind of a file system of type `type` that is a drive: remote
// for network file systems, CD-ROM for discs, local for the rest (the
// kinds that are not drives count as local when a drive is put there on
// purpose).
DriveKind DriveKindOf(std::string_view type);

}  // namespace nameseek
