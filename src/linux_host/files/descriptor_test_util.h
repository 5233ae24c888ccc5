// Descriptors for the tests of what keeps and closes them.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>

namespace nameseek {

// True when `fd` is an open descriptor.
inline bool IsOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

// A new descriptor that nothing else uses (of the root, opened as a path).
inline int NewDescriptor() {
  const int fd = open("/", O_PATH | O_CLOEXEC);
  EXPECT_GE(fd, 0);
  return fd;
}

}  // namespace nameseek
