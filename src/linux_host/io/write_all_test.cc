/*
 * Drives `WriteAll` against a small non-blocking pipe in three states: drained slowly by a thread,
 * full with no reader, and closed at the read end. Each test checks both halves of `WriteOutcome`,
 * the bytes written and the errno.
 */
#include "linux_host/io/write_all.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <thread>

#include "linux_host/io/unique_fd.h"

namespace nameseek {
namespace {

// A pipe whose write end is non-blocking and holds one page: the way a
// reader that is slower than the run hands over its end.
struct SmallPipe {
  SmallPipe() {
    int fds[2];
    EXPECT_EQ(pipe2(fds, O_CLOEXEC), 0);
    read_end = UniqueFd(fds[0]);
    write_end = UniqueFd(fds[1]);
    fcntl(write_end.get(), F_SETPIPE_SZ, 4096);
    // The kernel may round the requested size up, so the tests scale by the size read back.
    capacity = static_cast<size_t>(fcntl(write_end.get(), F_GETPIPE_SZ));
    fcntl(write_end.get(), F_SETFL, fcntl(write_end.get(), F_GETFL) | O_NONBLOCK);
  }
  UniqueFd read_end;
  UniqueFd write_end;
  size_t capacity = 0;
};

// A page is no multiple of 26, so a lost one shows: dropping 4096 bytes shifts the letters by 14.
std::string Pattern(size_t n) {
  std::string bytes(n, '\0');
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>('a' + i % 26);
  return bytes;
}

TEST(WriteAllTest, AFullDescriptorIsWaitedForAndNothingIsLost) {
  SmallPipe pipe;
  const std::string bytes = Pattern(64 * pipe.capacity);
  std::string received;
  std::thread reader([&] {
    char buffer[512];
    for (;;) {
      const ssize_t n = read(pipe.read_end.get(), buffer, sizeof buffer);
      if (n <= 0) return;
      received.append(buffer, static_cast<size_t>(n));
      usleep(100);
    }
  });
  const WriteOutcome outcome = WriteAll(pipe.write_end.get(), bytes);
  // The reader's `read` returns 0 only once the write end is closed; joining first would hang.
  pipe.write_end.Reset();
  reader.join();
  EXPECT_EQ(outcome.written, bytes.size());
  EXPECT_EQ(outcome.error, 0);
  EXPECT_EQ(received, bytes);
}

TEST(WriteAllTest, AStopEndsTheWaitForAFullDescriptor) {
  SmallPipe pipe;
  int asked = 0;
  // Nothing reads here: with a 4096-byte pipe, 4096 of 16384 bytes fit, then the first question
  // stops the wait, with error 0.
  const WriteOutcome outcome = WriteAll(
      pipe.write_end.get(), Pattern(4 * pipe.capacity),
      [](void* count) { return ++*static_cast<int*>(count) > 0; }, &asked);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(outcome.written, pipe.capacity);
  EXPECT_EQ(outcome.error, 0);
}

TEST(WriteAllTest, AnErrorEndsTheWriteWithItsErrno) {
  SmallPipe pipe;
  pipe.read_end.Reset();
  // By default SIGPIPE would kill the test process before `write` could return EPIPE.
  const auto previous = std::signal(SIGPIPE, SIG_IGN);
  const WriteOutcome outcome = WriteAll(pipe.write_end.get(), "line\n");
  std::signal(SIGPIPE, previous);
  EXPECT_EQ(outcome.written, 0u);
  EXPECT_EQ(outcome.error, EPIPE);
}

}  // namespace
}  // namespace nameseek
