#include "linux_host/process/message_channel.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace nameseek {
namespace {

using std::chrono::milliseconds;

// The two ends of a socket pair, as the run and its process hold them.
struct Channel {
  UniqueFd run;
  UniqueFd other;
  Channel() {
    int ends[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    run.Reset(ends[0]);
    other.Reset(ends[1]);
  }
};

std::string Header(uint64_t length) { return std::string(reinterpret_cast<char*>(&length), 8); }

// What a sender may leave behind when it ends or goes wrong before a
// whole message: each breaks the channel, however it is read.
struct BrokenStream {
  const char* what;
  std::string sent;
};

std::vector<BrokenStream> BrokenStreams() {
  return {
      {"nothing", ""},
      {"half a header", Header(10).substr(0, 4)},
      {"a header and part of the body", Header(10) + "abc"},
      {"a sign of life and part of a header", Header(~uint64_t{0}) + Header(10).substr(0, 5)},
      {"a length no message has", Header(uint64_t{1} << 40) + "abc"},
  };
}

void WriteAll(int fd, const std::string& bytes) {
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

TEST(MessageChannelTest, PutsTogetherAMessageSplitAcrossWrites) {
  Channel channel;
  const std::string body = std::string("one\0two", 7) + std::string(300000, 'x');
  const std::string whole = Header(body.size()) + body;
  // Cut in the header, then in the body, with pauses the wait sees.
  std::thread writer([&] {
    for (const auto& [from, to] : {std::pair<size_t, size_t>{0, 3}, {3, 20}, {20, whole.size()}}) {
      std::this_thread::sleep_for(milliseconds(30));
      ASSERT_EQ(send(channel.other.get(), whole.data() + from, to - from, 0),
                static_cast<ssize_t>(to - from));
    }
  });
  std::string got;
  EXPECT_EQ(ReceiveMessage(channel.run.get(), Patience{milliseconds(5000)}, got),
            Received::kMessage);
  writer.join();
  EXPECT_EQ(got, body);
}

TEST(MessageChannelTest, BringsTheDescriptorSentWithAMessage) {
  Channel channel;
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  ASSERT_TRUE(SendMessage(channel.other.get(), "with a pipe", pipe_ends[1]));
  close(pipe_ends[1]);
  std::string got;
  UniqueFd passed;
  ASSERT_EQ(ReceiveMessage(channel.run.get(), Patience{}, got, &passed), Received::kMessage);
  EXPECT_EQ(got, "with a pipe");
  ASSERT_TRUE(passed);
  EXPECT_TRUE(fcntl(passed.get(), F_GETFD) & FD_CLOEXEC);
  // The pipe's own end: what is written through it comes out of the pipe.
  ASSERT_EQ(write(passed.get(), "!", 1), 1);
  char c = 0;
  EXPECT_EQ(read(pipe_ends[0], &c, 1), 1);
  EXPECT_EQ(c, '!');
  close(pipe_ends[0]);
}

TEST(MessageChannelTest, AnEndOrNonsenseBeforeTheWholeMessageBreaksIt) {
  for (const BrokenStream& c : BrokenStreams()) {
    Channel channel;
    WriteAll(channel.other.get(), c.sent);
    channel.other.Reset();
    std::string got;
    EXPECT_EQ(ReceiveMessage(channel.run.get(), Patience{milliseconds(5000)}, got),
              Received::kBroken)
        << c.what;
  }
}

TEST(MessageChannelTest, ASilenceLongerThanTheLimitEndsTheWait) {
  Channel channel;
  std::string got;
  const auto began = std::chrono::steady_clock::now();
  EXPECT_EQ(ReceiveMessage(channel.run.get(), Patience{milliseconds(200)}, got), Received::kLate);
  EXPECT_GE(std::chrono::steady_clock::now() - began, milliseconds(200));
  // Part of a message is no answer, but it is no silence either: the
  // limit counts from the last byte.
  WriteAll(channel.other.get(), Header(5) + "ab");
  EXPECT_EQ(ReceiveMessage(channel.run.get(), Patience{milliseconds(200)}, got), Received::kLate);
}

TEST(MessageChannelTest, SignsOfLifeKeepAWaitLongerThanTheLimitGoing) {
  Channel channel;
  std::thread other([&] {
    for (int i = 0; i < 8; ++i) {
      std::this_thread::sleep_for(milliseconds(100));
      ASSERT_TRUE(SendSignOfLife(channel.other.get()));
    }
    ASSERT_TRUE(SendMessage(channel.other.get(), "at last"));
  });
  std::string got;
  EXPECT_EQ(ReceiveMessage(channel.run.get(), Patience{milliseconds(400)}, got),
            Received::kMessage);
  other.join();
  EXPECT_EQ(got, "at last");
}

std::atomic<bool> end_of_run{false};
bool RunIsToEnd() { return end_of_run.load(); }

TEST(MessageChannelTest, AWaitIsGivenUpOnceTheRunIsToEnd) {
  Channel channel;
  end_of_run = false;
  std::thread ender([] {
    std::this_thread::sleep_for(milliseconds(100));
    end_of_run = true;
  });
  std::string got;
  const auto began = std::chrono::steady_clock::now();
  EXPECT_EQ(ReceiveMessage(channel.run.get(), Patience{kNoSilenceLimit, RunIsToEnd}, got),
            Received::kGivenUp);
  ender.join();
  EXPECT_LT(std::chrono::steady_clock::now() - began, milliseconds(2000));
}

TEST(MessageChannelTest, AnAnswerWaitingIsTakenWhateverTheLimit) {
  Channel channel;
  ASSERT_TRUE(SendSignOfLife(channel.other.get()));
  ASSERT_TRUE(SendMessage(channel.other.get(), "waiting"));
  std::string got;
  EXPECT_EQ(ReceiveMessage(channel.run.get(), Patience{std::chrono::nanoseconds(0)}, got),
            Received::kMessage);
  EXPECT_EQ(got, "waiting");
}

// A clock that jumps an hour ahead once, at its second reading, as the
// monotonic clock does for a run stopped for an hour.
std::atomic<int> readings{0};
int64_t ClockWithAStop() {
  const int64_t hour = int64_t{3600} * 1'000'000'000;
  return MonotonicNanos() + (readings.fetch_add(1) >= 1 ? hour : 0);
}

TEST(MessageChannelTest, TimeTheClockJumpsIsNoSilence) {
  Channel channel;
  readings = 0;
  std::thread other([&] {
    std::this_thread::sleep_for(milliseconds(300));
    ASSERT_TRUE(SendMessage(channel.other.get(), "after the stop"));
  });
  std::string got;
  EXPECT_EQ(
      ReceiveMessage(channel.run.get(), Patience{milliseconds(1000), nullptr, ClockWithAStop}, got),
      Received::kMessage);
  other.join();
  EXPECT_GT(readings.load(), 2);  // the jump was inside a slice
  EXPECT_EQ(got, "after the stop");
}

// True once process `pid` waits in poll (within ten seconds, for a loaded
// machine).
bool WaitsInPoll(pid_t pid) {
  for (int i = 0; i < 1000; ++i) {
    std::ifstream wchan("/proc/" + std::to_string(pid) + "/wchan");
    std::string where;
    if (std::getline(wchan, where) && where.find("poll") != std::string::npos) return true;
    std::this_thread::sleep_for(milliseconds(10));
  }
  return false;
}

// A waiting process, really stopped (SIGSTOP) for longer than its limit,
// then continued: the stop is no silence, and what came meanwhile is taken.
TEST(MessageChannelTest, AStopOfTheWaitingProcessIsNoSilence) {
  const struct {
    const char* what;
    bool sent_during_the_stop;
  } cases[] = {{"an answer sent during the stop", true}, {"an answer sent after it", false}};
  // The stop outlasts the limit by a second; the limit leaves a loaded
  // machine's scheduling room before the stop and after it.
  constexpr milliseconds kLimit{2000};
  for (const auto& c : cases) {
    Channel channel;
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t waiter = fork();
    ASSERT_GE(waiter, 0);
    if (waiter == 0) {
      std::string got;
      (void)!write(ready[1], "r", 1);
      const Received received = ReceiveMessage(channel.run.get(), Patience{kLimit}, got);
      _exit(received == Received::kMessage && got == "answer" ? 0
            : received == Received::kLate                     ? 2
                                                              : 3);
    }
    close(ready[1]);
    char r = 0;
    ASSERT_EQ(read(ready[0], &r, 1), 1);
    close(ready[0]);
    ASSERT_TRUE(WaitsInPoll(waiter));
    ASSERT_EQ(kill(waiter, SIGSTOP), 0);
    int status = 0;
    ASSERT_EQ(waitpid(waiter, &status, WUNTRACED), waiter);
    ASSERT_TRUE(WIFSTOPPED(status));
    if (c.sent_during_the_stop) {
      ASSERT_TRUE(SendMessage(channel.other.get(), "answer"));
    }
    std::this_thread::sleep_for(kLimit + milliseconds(1000));
    ASSERT_EQ(kill(waiter, SIGCONT), 0);
    if (!c.sent_during_the_stop) {
      // Once it waits in poll again, the slice it was stopped in is over
      // and counted.
      ASSERT_TRUE(WaitsInPoll(waiter));
      ASSERT_TRUE(SendMessage(channel.other.get(), "answer"));
    }
    ASSERT_EQ(waitpid(waiter, &status, 0), waiter);
    ASSERT_TRUE(WIFEXITED(status)) << c.what << ": ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << c.what << " (2: taken for a silence)";
  }
}

// --- MessageReader: the same messages, many of them in one read.

TEST(MessageReaderTest, TakesEachOfManyMessagesThatCameInOneWrite) {
  Channel channel;
  std::string framed;
  for (const std::string& message : {std::string("first"), std::string(), std::string("third")}) {
    AppendFramed(framed, message);
  }
  framed += Header(~uint64_t{0});  // a sign of life between them
  AppendFramed(framed, std::string(1000, 'z'));
  ASSERT_TRUE(SendFramed(channel.other.get(), framed));
  MessageReader reader(channel.run.get());
  std::string got;
  for (const std::string& expected :
       {std::string("first"), std::string(), std::string("third"), std::string(1000, 'z')}) {
    ASSERT_EQ(reader.Receive(Patience{milliseconds(5000)}, got), Received::kMessage);
    EXPECT_EQ(got, expected);
  }
  EXPECT_EQ(reader.TryReceive(got), Received::kLate);
  channel.other.Reset();
  EXPECT_EQ(reader.Receive(Patience{milliseconds(5000)}, got), Received::kBroken);
}

// A message larger than one read, cut anywhere, with pauses between.
TEST(MessageReaderTest, PutsTogetherAMessageSplitAcrossWrites) {
  Channel channel;
  const std::string body = std::string("one\0two", 7) + std::string(700000, 'x');
  const std::string whole = Header(3) + "abc" + Header(body.size()) + body + Header(2) + "yz";
  std::thread writer([&] {
    for (const auto& [from, to] : {std::pair<size_t, size_t>{0, 5},
                                   {5, 14},
                                   {14, 30},
                                   {30, 400000},
                                   {400000, whole.size()}}) {
      std::this_thread::sleep_for(milliseconds(30));
      ASSERT_TRUE(SendFramed(channel.other.get(), std::string_view(whole).substr(from, to - from)));
    }
  });
  MessageReader reader(channel.run.get());
  std::string got;
  for (const std::string& expected : {std::string("abc"), body, std::string("yz")}) {
    ASSERT_EQ(reader.Receive(Patience{milliseconds(5000)}, got), Received::kMessage);
    EXPECT_EQ(got, expected);
  }
  writer.join();
}

TEST(MessageReaderTest, AnEndOrNonsenseBeforeTheWholeMessageBreaksIt) {
  for (const BrokenStream& c : BrokenStreams()) {
    Channel channel;
    WriteAll(channel.other.get(), c.sent);
    channel.other.Reset();
    MessageReader reader(channel.run.get());
    std::string got;
    EXPECT_EQ(reader.Receive(Patience{milliseconds(5000)}, got), Received::kBroken) << c.what;
  }
}

// Only what has come whole is taken without a wait; part of a message
// waits for the rest.
TEST(MessageReaderTest, TryReceiveTakesOnlyAMessageThatCameWhole) {
  Channel channel;
  MessageReader reader(channel.run.get());
  std::string got;
  EXPECT_EQ(reader.TryReceive(got), Received::kLate);
  WriteAll(channel.other.get(), Header(5) + "ab");
  EXPECT_EQ(reader.TryReceive(got), Received::kLate);
  WriteAll(channel.other.get(), "cde" + Header(~uint64_t{0}));
  ASSERT_EQ(reader.TryReceive(got), Received::kMessage);
  EXPECT_EQ(got, "abcde");
  EXPECT_EQ(reader.TryReceive(got), Received::kLate);
  channel.other.Reset();
  EXPECT_EQ(reader.TryReceive(got), Received::kBroken);
}

// The limit holds as ReceiveMessage's: signs of life and parts of a
// message end a silence, nothing else does.
TEST(MessageReaderTest, ASilenceEndsTheWaitAndSignsOfLifeKeepItGoing) {
  Channel channel;
  MessageReader reader(channel.run.get());
  std::string got;
  EXPECT_EQ(reader.Receive(Patience{milliseconds(200)}, got), Received::kLate);
  std::thread other([&] {
    for (int i = 0; i < 8; ++i) {
      std::this_thread::sleep_for(milliseconds(100));
      ASSERT_TRUE(SendSignOfLife(channel.other.get()));
    }
    ASSERT_TRUE(SendMessage(channel.other.get(), "at last"));
  });
  EXPECT_EQ(reader.Receive(Patience{milliseconds(400)}, got), Received::kMessage);
  other.join();
  EXPECT_EQ(got, "at last");
  end_of_run = true;
  EXPECT_EQ(reader.Receive(Patience{kNoSilenceLimit, RunIsToEnd}, got), Received::kGivenUp);
  end_of_run = false;
}

}  // namespace
}  // namespace nameseek
