/*
 * Writes through StdoutWriter into a pipe, or a descriptor bound to fail, and checks when bytes
 * come out and which failure is kept. Small capacities make the buffer's limits show with short
 * texts. Reading the pipe between two writes tells what was still buffered at that point.
 */
#include "linux_host/stdout_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace nameseek {
namespace {

// A pipe whose read end the test drains.
class StdoutWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe(fds_), 0);
    // Ignored so that writing to a pipe without a reader returns EPIPE instead of killing the test
    // program.
    previous_pipe_ = signal(SIGPIPE, SIG_IGN);
  }
  void TearDown() override {
    if (fds_[0] >= 0) close(fds_[0]);
    // The writer never closes the descriptor it is given, so the fixture does.
    close(fds_[1]);
    signal(SIGPIPE, previous_pipe_);
  }
  std::string Drain() {
    // The write end is still open, so a blocking read on an empty pipe would never return; this
    // way it fails and ends the loop.
    fcntl(fds_[0], F_SETFL, O_NONBLOCK);
    std::string out;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds_[0], buffer, sizeof buffer)) > 0)
      out.append(buffer, static_cast<size_t>(n));
    return out;
  }

  int fds_[2] = {-1, -1};
  sighandler_t previous_pipe_ = SIG_DFL;
};

TEST_F(StdoutWriterTest, RedirectedBytesGoOutAsTheyAreWhenFlushed) {
  StdoutWriter writer(fds_[1], /*to_terminal=*/false, nullptr, 16);
  writer.Write("A\x1b[2J\t\x07\r\n");
  // 9 bytes wait here and the next 4 make 13, still within the capacity of 16: only Flush sends
  // them.
  EXPECT_EQ(Drain(), "");  // still buffered
  writer.Write("\x80\xC3\r\n");
  writer.Flush();
  EXPECT_EQ(Drain(), "A\x1b[2J\t\x07\r\n\x80\xC3\r\n");
  EXPECT_EQ(writer.failure(), StdoutWriter::Failure::kNone);
}

TEST_F(StdoutWriterTest, FullBufferIsWrittenAndLargeTextsWhole) {
  StdoutWriter writer(fds_[1], false, nullptr, 8);
  writer.Write("12345");
  writer.Write("6789");  // does not fit: the first text goes out
  EXPECT_EQ(Drain(), "12345");
  const std::string large(100, 'x');
  // The 4 waiting bytes go out first, then the 100, which exceed the capacity of 8, are written
  // directly and need no flush.
  writer.Write(large);
  EXPECT_EQ(Drain(), "6789" + large);
}

TEST_F(StdoutWriterTest, TerminalGetsGlyphsAndEachLineAtOnce) {
  StdoutWriter writer(fds_[1], /*to_terminal=*/true, nullptr);
  writer.Write("C:\\A\x1b[31MB");
  EXPECT_EQ(Drain(), "");
  writer.Write("\r\n");
  EXPECT_EQ(Drain(), "C:\\A←[31MB\r\n");
}

TEST_F(StdoutWriterTest, ClosedPipeFailsQuietlyAndDropsTheRest) {
  close(fds_[0]);
  fds_[0] = -1;
  StdoutWriter writer(fds_[1], false, nullptr);
  writer.Write("lost");
  // The write only filled the buffer; the closed pipe is noticed here.
  writer.Flush();
  EXPECT_EQ(writer.failure(), StdoutWriter::Failure::kClosedPipe);
  // Returns early because of the failure kept, without touching the buffer that was freed with it.
  writer.Write("more");
  writer.Flush();
  EXPECT_EQ(writer.failure(), StdoutWriter::Failure::kClosedPipe);
}

TEST(StdoutWriter, WriteErrorIsKeptWithItsCause) {
  // Opening /dev/full succeeds, but every write to it fails with ENOSPC.
  const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  if (full < 0) GTEST_SKIP() << "no /dev/full";
  StdoutWriter writer(full, false, nullptr);
  writer.Write("x");
  writer.Finish();
  EXPECT_EQ(writer.failure(), StdoutWriter::Failure::kError);
  EXPECT_EQ(writer.error(), ENOSPC);
  close(full);
}

TEST(StdoutWriter, OutputNotOpenFailsAtTheFirstWriteOnly) {
  StdoutWriter writer(-1, false, nullptr);
  writer.MarkNotOpen();
  // Nothing is waiting, so a flush is no failure even with a descriptor of -1: a run that prints
  // nothing need not have its output open.
  writer.Flush();
  EXPECT_EQ(writer.failure(), StdoutWriter::Failure::kNone);
  writer.Write("x");
  EXPECT_EQ(writer.failure(), StdoutWriter::Failure::kError);
  EXPECT_EQ(writer.error(), EBADF);
}

}  // namespace
}  // namespace nameseek
