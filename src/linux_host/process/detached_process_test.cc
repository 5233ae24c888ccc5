/*
 * Starts one detached process and checks it from both sides. The child describes itself in one
 * line on a first pipe, then blocks reading a second pipe, which gives the test time to look at it
 * while it surely runs. Closing the write end of that second pipe lets it end, and repeated sweeps
 * must then reap it. A third pipe is left out of the kept descriptors, to show that it gets closed
 * in the child.
 */
#include "linux_host/process/detached_process.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "linux_host/io/unique_fd.h"

namespace nameseek {
namespace {

// What the detached process tells of itself, one line.
std::string Describe(int keep_a, int keep_b) {
  std::string fds;
  DIR* dir = opendir("/proc/self/fd");
  if (dir != nullptr) {
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      // The dots are ruled out first, since std::stoi throws on them; the descriptor opendir
      // itself holds is listed too and must not count.
      if (name == "." || name == ".." || std::stoi(name) == dirfd(dir)) continue;
      fds += name + ",";
    }
    closedir(dir);
  }
  // readlink writes no terminating NUL: the zeroed last byte supplies it.
  char out[256] = {};
  const ssize_t n = readlink("/proc/self/fd/1", out, sizeof out - 1);
  (void)n;
  return std::to_string(getpid()) + " " + std::to_string(getppid()) + " " +
         std::to_string(getsid(0) == getpid()) + " " + out + " " + fds + " " +
         std::to_string(keep_a) + "," + std::to_string(keep_b);
}

// The state letter of process `pid` ('-' when it is gone).
char StateOf(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // A command name may itself hold ')' or blanks, so the last ')' counts: in "7 (a b) S 1" it is
  // at 6 and the state at 8.
  const size_t close = text.rfind(')');
  return close == std::string::npos || close + 2 >= text.size() ? '-' : text[close + 2];
}

TEST(DetachedProcessTest, KeepsOnlyItsDescriptorsAndIsReapedOnceItEnds) {
  int report[2], release[2], other[2];
  ASSERT_EQ(pipe(report), 0);
  ASSERT_EQ(pipe(release), 0);
  ASSERT_EQ(pipe(other), 0);
  UniqueFd report_in(report[0]), report_out(report[1]);
  UniqueFd release_in(release[0]), release_out(release[1]);
  UniqueFd other_in(other[0]), other_out(other[1]);
  const int keep[] = {report_out.get(), release_in.get()};
  ASSERT_TRUE(StartDetached(keep, [&] {
    const std::string line = Describe(report_out.get(), release_in.get()) + "\n";
    if (write(report_out.get(), line.data(), line.size()) < 0) return;
    char byte;
    while (read(release_in.get(), &byte, 1) < 0 && errno == EINTR) {
    }
  }));
  // With this copy closed the child holds the only write end, so the loop below meets end of file
  // should the child die before its newline.
  report_out.Reset();
  release_in.Reset();
  std::string line;
  char c;
  while (read(report_in.get(), &c, 1) == 1 && c != '\n') line += c;
  pid_t pid = 0, parent = 0;
  int own_session = 0;
  char out[256] = {}, fds[256] = {}, kept[64] = {};
  ASSERT_EQ(sscanf(line.c_str(), "%d %d %d %255s %255s %63s", &pid, &parent, &own_session, out, fds,
                   kept),
            6)
      << line;
  EXPECT_EQ(parent, getpid());
  EXPECT_EQ(own_session, 1);
  EXPECT_STREQ(out, "/dev/null");
  EXPECT_EQ(std::string(fds).find(std::to_string(other_in.get()) + ","), std::string::npos) << fds;
  // The pipes were made in this order, so report_out has the lower number and the two lists agree.
  EXPECT_EQ(std::string(fds), "0,1,2," + std::string(kept) + ",") << fds;
  // Still held: not reaped, and no wait for it.
  EXPECT_EQ(ReapEndedDetached(), 1u);
  EXPECT_NE(StateOf(pid), '-');
  EXPECT_NE(StateOf(pid), 'Z');
  // The child's read now returns 0, which ends its loop and its body.
  release_out.Reset();
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (ReapEndedDetached() > 0 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Ended and reaped: no zombie is left of it.
  EXPECT_EQ(StateOf(pid), '-');
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
}

}  // namespace
}  // namespace nameseek
