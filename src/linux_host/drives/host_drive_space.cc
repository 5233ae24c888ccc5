// The size of a host file system.
#include "linux_host/drives/host_drive_space.h"

#include <sys/statvfs.h>

namespace nameseek {

std::optional<FileSystemSize> FileSystemSizeOf(const std::string& path) {
  struct statvfs st;
  if (statvfs(path.c_str(), &st) != 0) return std::nullopt;
  FileSystemSize size;
  size.block_size = st.f_frsize != 0 ? st.f_frsize : st.f_bsize;
  size.total_blocks = st.f_blocks;
  size.available_blocks = st.f_bavail;
  return size;
}

}  // namespace nameseek
