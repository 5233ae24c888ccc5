// The watch ends the run only for a break that comes while the run's thread
// is held inside one call, and never for a call that returns.
#include "linux_host/files/stuck_call_watch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace nameseek {
namespace {

std::atomic<bool> g_break{false};
bool BreakCame() { return g_break.load(); }

// A directory source that holds its caller until it is let go, as a file
// system whose server has stopped does.
class HeldSource : public DirectorySource {
 public:
  bool ReadDirectory(int, std::string_view, DirectoryListing&) override {
    entered_.set_value();
    release_.get_future().wait();
    return true;
  }
  std::optional<EntryDetails> ReadDetails(int, std::string_view, std::string_view,
                                          uint8_t&) override {
    return EntryDetails{};
  }
  void WaitEntered() { entered_.get_future().wait(); }
  void Release() { release_.set_value(); }

 private:
  std::promise<void> entered_;
  std::promise<void> release_;
};

// Long enough for the watch to have looked several times over.
constexpr auto kWellPastTheGrace = StuckCallWatch::kGrace * 4;
// Bounds every wait of the test.
constexpr auto kAtMost = std::chrono::seconds(10);

TEST(StuckCallWatchTest, ABreakDuringAHeldCallEndsTheRun) {
  g_break = false;
  std::promise<void> ended;
  StuckCallWatch watch([&] { ended.set_value(); }, BreakCame);
  HeldSource source;
  WatchedDirectories directories(source, watch);
  std::thread run([&] {
    DirectoryListing listing;
    directories.ReadDirectory(3, "", listing);
  });
  source.WaitEntered();
  std::future<void> end = ended.get_future();
  EXPECT_EQ(end.wait_for(kWellPastTheGrace), std::future_status::timeout)
      << "held, but no break yet";
  g_break = true;
  EXPECT_EQ(end.wait_for(kAtMost), std::future_status::ready);
  source.Release();
  run.join();
}

TEST(StuckCallWatchTest, CallsThatReturnAreLeftAlone) {
  g_break = true;
  bool ended = false;
  {
    StuckCallWatch watch([&] { ended = true; }, BreakCame);
    DirectoryListing listing;
    HeldSource quick;
    quick.Release();
    WatchedDirectories directories(quick, watch);
    directories.ReadDirectory(3, "", listing);
    uint8_t attribute = 0;
    const auto deadline = std::chrono::steady_clock::now() + kWellPastTheGrace;
    while (std::chrono::steady_clock::now() < deadline) {
      directories.ReadDetails(3, "", "f", attribute);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }  // the watch's thread is stopped here
  EXPECT_FALSE(ended);
  g_break = false;
}

}  // namespace
}  // namespace nameseek
