/*
 * Puts questions to AnswerInProcess and checks what comes back: bytes and a descriptor produced in
 * another process, or nothing when the answer is late, given up or never made. The two tests of
 * waiting measure the call on the steady clock, with a bound far below what a full wait would
 * take.
 */
#include "linux_host/process/answer_in_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace nameseek {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

TEST(AnswerInProcessTest, BringsBackTheBytesAndTheDescriptorOpenedThere) {
  const std::optional<ReceivedAnswer> answer = AnswerInProcess(milliseconds(5000), [] {
    // The NUL marks where the pid text ends, so the checks can split the answer there; it also
    // shows that the bytes are not cut at a NUL.
    return ProcessAnswer{std::string("pid ") + std::to_string(getpid()) + std::string(1, '\0') +
                             std::string(100000, 'x'),
                         open("/proc/self", O_PATH | O_DIRECTORY | O_CLOEXEC)};
  });
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->bytes.size(), 100000 + answer->bytes.find('\0') + 1);
  EXPECT_NE(answer->bytes.substr(0, answer->bytes.find('\0')), "pid " + std::to_string(getpid()));
  ASSERT_TRUE(answer->fd);
  // /proc/self as the asking process opened it: its own directory there.
  char target[64] = {};
  ASSERT_GT(readlink(("/proc/self/fd/" + std::to_string(answer->fd.get())).c_str(), target,
                     sizeof target - 1),
            0);
  // Position 6 skips "/proc/": a target of "/proc/4711" leaves "4711", which must be the pid the
  // answer itself names.
  EXPECT_EQ("pid " + std::string(target).substr(6),
            answer->bytes.substr(0, answer->bytes.find('\0')));
  EXPECT_TRUE(fcntl(answer->fd.get(), F_GETFD) & FD_CLOEXEC);
}

TEST(AnswerInProcessTest, AnAnswerLateOrGivenUpIsNotWaitedFor) {
  const auto slow = [] {
    std::this_thread::sleep_for(milliseconds(3000));
    return ProcessAnswer{"late"};
  };
  auto began = Clock::now();
  EXPECT_FALSE(AnswerInProcess(milliseconds(100), slow));
  // 1500 ms lies between the 100 ms limit and the 3000 ms sleep, so sitting out the sleep fails
  // here.
  EXPECT_LT(Clock::now() - began, milliseconds(1500));
  began = Clock::now();
  EXPECT_FALSE(AnswerInProcess(milliseconds(5000), slow, [] { return true; }));
  EXPECT_LT(Clock::now() - began, milliseconds(1500));
  // The askers are no children of ours: nothing to reap, now or when they end.
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST(AnswerInProcessTest, AnAskerThatEndsWithoutAWordIsNoAnswerAtOnce) {
  const auto began = Clock::now();
  EXPECT_FALSE(AnswerInProcess(milliseconds(5000), []() -> ProcessAnswer { _exit(3); }));
  EXPECT_LT(Clock::now() - began, milliseconds(1500));
}

}  // namespace
}  // namespace nameseek
