#include "linux_host/files/file_system_gone.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace nameseek {
namespace {

// A file system that fails every question with one of these errors has
// lost its server or medium; a refusal or a missing name says nothing of
// the file system.
TEST(FileSystemGoneTest, TellsTheErrorsOfAFileSystemThatIsGone) {
  for (const int gone : {ENOTCONN, ECONNABORTED, ECONNRESET, EIO, ETIMEDOUT, EHOSTDOWN,
                         EHOSTUNREACH, ENETDOWN, ENETUNREACH, ESTALE}) {
    EXPECT_TRUE(IsLostFileSystemError(gone)) << gone;
  }
  for (const int answered :
       {0, EACCES, EPERM, ENOENT, ENOTDIR, ELOOP, ENAMETOOLONG, EMFILE, ENOMEM, EINTR, ENOSYS}) {
    EXPECT_FALSE(IsLostFileSystemError(answered)) << answered;
  }
}

// A directory that is there, by descriptor or by path, and a root whose
// path no longer leads anywhere (moved away: the root changed) are not a
// file system gone. The dead FUSE server is the end-to-end test's
// (tests/e2e/dead_server_test.sh).
TEST(FileSystemGoneTest, AFileSystemThatAnswersIsNotGone) {
  char made[] = "/tmp/nameseek-gone.XXXXXX";
  ASSERT_NE(mkdtemp(made), nullptr);
  const std::string dir = made;
  const int fd = open(made, O_PATH | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_FALSE(FileSystemGone(fd, dir));
  EXPECT_FALSE(FileSystemGone(-1, dir));
  ASSERT_EQ(rmdir(made), 0);
  EXPECT_FALSE(FileSystemGone(-1, dir));
  EXPECT_FALSE(FileSystemGone(fd, dir));  // removed, its file system still answers
  close(fd);
}

}  // namespace
}  // namespace nameseek
