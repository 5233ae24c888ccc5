#include "linux_host/terminal/signal_thread.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include "linux_host/io/unique_fd.h"

namespace nameseek {
namespace {

std::atomic<int> g_taken{0};
void Take(int signal) { g_taken = signal; }
bool Taken() { return g_taken.load() != 0; }

constexpr int kEnding[] = {SIGINT, SIGTERM, SIGHUP};

// The starting thread sits in a read that nothing will answer and runs no
// handler of the signal: the signal thread takes it, and the read returns.
TEST(SignalThreadTest, TakesTheSignalAndWakesTheThreadHeldInAWait) {
  for (const int signal : kEnding) {
    g_taken = 0;
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    UniqueFd read_end(ends[0]), write_end(ends[1]);
    std::atomic<int> listened{0};
    {
      SignalThread thread(kEnding, Take, Taken);
      ASSERT_TRUE(thread.running());
      thread.SetListener([&] { ++listened; });
      std::thread sender([signal] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        kill(getpid(), signal);
      });
      const auto began = std::chrono::steady_clock::now();
      char byte;
      const ssize_t got = read(read_end.get(), &byte, 1);
      const int error = errno;
      sender.join();
      EXPECT_EQ(got, -1) << signal;
      EXPECT_EQ(error, EINTR) << signal;
      EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(5));
      EXPECT_EQ(g_taken.load(), signal);
      EXPECT_EQ(listened.load(), 1);
    }
  }
}

// A wake that came before the wait began does not leave the thread in it:
// the thread is woken again while the run is to end.
TEST(SignalThreadTest, WakesAgainAWaitThatBeganAfterTheSignal) {
  g_taken = 0;
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  UniqueFd read_end(ends[0]), write_end(ends[1]);
  SignalThread thread(kEnding, Take, Taken);
  kill(getpid(), SIGTERM);
  while (!Taken()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  char byte;
  EXPECT_EQ(read(read_end.get(), &byte, 1), -1);
  EXPECT_EQ(errno, EINTR);
}

// A signal sent before TakePending has been handed on when it returns,
// whichever thread took it: the order a key read after Ctrl+C relies on.
TEST(SignalThreadTest, TakePendingSeesEverySignalThatCameBefore) {
  SignalThread thread(kEnding, Take, [] { return false; });
  for (int i = 0; i < 500; ++i) {
    g_taken = 0;
    kill(getpid(), SIGINT);
    thread.TakePending();
    ASSERT_EQ(g_taken.load(), SIGINT) << i;
  }
}

TEST(SignalThreadTest, GivesTheSignalsBackToTheThreadWhenItGoes) {
  sigset_t before;
  pthread_sigmask(SIG_SETMASK, nullptr, &before);
  {
    SignalThread thread(kEnding, Take, Taken);
    sigset_t during;
    pthread_sigmask(SIG_SETMASK, nullptr, &during);
    for (const int signal : kEnding) EXPECT_TRUE(sigismember(&during, signal)) << signal;
  }
  sigset_t after;
  pthread_sigmask(SIG_SETMASK, nullptr, &after);
  for (const int signal : kEnding) {
    EXPECT_EQ(sigismember(&after, signal), sigismember(&before, signal)) << signal;
  }
  struct sigaction wake {};
  sigaction(kWakeSignal, nullptr, &wake);
  EXPECT_EQ(wake.sa_handler, SIG_DFL);
}

}  // namespace
}  // namespace nameseek
