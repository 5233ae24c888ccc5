#include "linux_host/process/answer_in_process.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "linux_host/io/descriptors_exhausted.h"
#include "linux_host/process/detached_process.h"

namespace nameseek {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

TEST(AnswerInProcessTest, BringsBackTheBytesAndTheDescriptorOpenedThere) {
  const std::optional<ReceivedAnswer> answer = AnswerInProcess(milliseconds(5000), [] {
    return ProcessAnswer{std::string("pid ") + std::to_string(getpid()) + std::string(1, '\0') +
                             std::string(100000, 'x'),
                         open("/proc/self", O_PATH | O_DIRECTORY | O_CLOEXEC)};
  });
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->bytes.size(), 100000 + answer->bytes.find('\0') + 1);
  EXPECT_NE(answer->bytes.substr(0, answer->bytes.find('\0')), "pid " + std::to_string(getpid()));
  ASSERT_TRUE(answer->fd);
  // /proc/self as the asking process opened it: its own directory there
  // ("(deleted)" once the asker, which has answered, is reaped).
  char target[64] = {};
  ASSERT_GT(readlink(("/proc/self/fd/" + std::to_string(answer->fd.get())).c_str(), target,
                     sizeof target - 1),
            0);
  const std::string link = target;
  EXPECT_EQ("pid " + link.substr(6, link.find(" (deleted)") - 6),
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
  EXPECT_LT(Clock::now() - began, milliseconds(1500));
  began = Clock::now();
  EXPECT_FALSE(AnswerInProcess(milliseconds(5000), slow, [] { return true; }));
  EXPECT_LT(Clock::now() - began, milliseconds(1500));
  // Once they have ended, the askers left waiting are reaped: nothing is
  // left of them.
  const auto until = Clock::now() + milliseconds(10000);
  while (ReapEndedDetached() > 0 && Clock::now() < until) {
    std::this_thread::sleep_for(milliseconds(20));
  }
  EXPECT_EQ(ReapEndedDetached(), 0u);
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

// The text of the file at `path`, or what could be read of it.
std::string TextOf(const std::string& path) {
  std::string text;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<size_t>(n));
  close(fd);
  return text;
}

// The processes of ours that are zombies now.
int OurZombies() {
  int zombies = 0;
  DIR* proc = opendir("/proc");
  while (const dirent* entry = proc != nullptr ? readdir(proc) : nullptr) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    // A process of the machine's may end at any moment: its file is then
    // gone, or fails to read, and it is no zombie of ours.
    const std::string text = TextOf(std::string("/proc/") + entry->d_name + "/stat");
    const size_t close = text.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    int parent = 0;
    if (sscanf(text.c_str() + close + 1, " %c %d", &state, &parent) == 2 && state == 'Z' &&
        parent == getpid()) {
      ++zombies;
    }
  }
  if (proc != nullptr) closedir(proc);
  return zombies;
}

TEST(AnswerInProcessTest, AnAskerThatAnsweredIsReapedOnceItsAnswerIsIn) {
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(AnswerInProcess(milliseconds(5000), [] { return ProcessAnswer{"yes"}; }));
    // No zombie is left for the next fork: the last helper is reaped
    // with its answer.
    EXPECT_EQ(OurZombies(), 0);
  }
}

// The lowest descriptor limit that lets nothing more be opened now.
class NoMoreDescriptors {
 public:
  NoMoreDescriptors() {
    getrlimit(RLIMIT_NOFILE, &saved_);
    int highest = 2;
    for (int fd = 3; fd < 4096; ++fd) {
      if (fcntl(fd, F_GETFD) != -1) highest = fd;
    }
    rlimit low = saved_;
    low.rlim_cur = static_cast<rlim_t>(highest + 4);
    setrlimit(RLIMIT_NOFILE, &low);
    // Every number below the limit taken, the gaps too.
    for (int fd; (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) filled_.push_back(fd);
  }
  ~NoMoreDescriptors() {
    for (const int fd : filled_) close(fd);
    setrlimit(RLIMIT_NOFILE, &saved_);
  }

 private:
  rlimit saved_{};
  std::vector<int> filled_;
};

TEST(AnswerInProcessTest, WithNoAskerToBeHadSaysWhyOrAsksHere) {
  int given_back = 0;
  const auto give_back = [&given_back] { return ++given_back < 3; };
  const auto question = [] { return ProcessAnswer{std::to_string(getpid())}; };
  {
    const NoMoreDescriptors limit;
    const AskOutcome why =
        AskInProcess(milliseconds(5000), question, nullptr, WhenNoAsker::kSayWhy, give_back);
    EXPECT_EQ(why.asked, Asked::kNoAsker);
    EXPECT_EQ(why.error, EMFILE);
    // Asked for descriptors until there were none to give.
    EXPECT_EQ(given_back, 3);
    const AskOutcome here =
        AskInProcess(milliseconds(5000), question, nullptr, WhenNoAsker::kAskHere);
    ASSERT_EQ(here.asked, Asked::kAnswered);
    EXPECT_EQ(here.answer.bytes, std::to_string(getpid()));
#ifndef __SANITIZE_ADDRESS__
    // (The sanitizers look at an exception's memory through a pipe of
    // their own, which they cannot have here.)
    EXPECT_THROW(AnswerInProcess(milliseconds(5000), question), DescriptorsExhausted);
#endif
  }
  // A descriptor given back is a socket pair had: the asker answers.
  const AskOutcome asked = AskInProcess(milliseconds(5000), question);
  ASSERT_EQ(asked.asked, Asked::kAnswered);
  EXPECT_NE(asked.answer.bytes, std::to_string(getpid()));
}

TEST(AnswerInProcessTest, AnAskerThatEndsWithoutAWordIsNoAnswerAtOnce) {
  const auto began = Clock::now();
  EXPECT_FALSE(AnswerInProcess(milliseconds(5000), []() -> ProcessAnswer { _exit(3); }));
  EXPECT_LT(Clock::now() - began, milliseconds(1500));
}

}  // namespace
}  // namespace nameseek
