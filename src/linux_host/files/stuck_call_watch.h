// A file system call that does not return (a network server gone, a FUSE
// server stopped) cannot be cut short: the kernel waits for the server and
// lets no caught signal end the wait. The watch keeps Ctrl+C, SIGTERM and
// SIGHUP working all the same: when a break has come and the run's thread
// has stayed inside one such call for a while, the watch's thread ends the
// run in its place, the way the normal end does.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

#include "dos_services/directory_listing.h"

namespace nameseek {

class StuckCallWatch {
 public:
  // `end_run` ends the process; it runs on the watch's thread while the
  // run's thread is held inside a call, so it must not wait for that
  // thread. `break_came` tells whether a break or an end has been asked
  // for.
  StuckCallWatch(std::function<void()> end_run, bool (*break_came)());
  // Stops the watch's thread.
  ~StuckCallWatch();
  StuckCallWatch(const StuckCallWatch&) = delete;
  StuckCallWatch& operator=(const StuckCallWatch&) = delete;

  // The run's thread is inside a file system call while one lives.
  class Call {
   public:
    explicit Call(StuckCallWatch& watch) : watch_(watch) { watch_.Enter(); }
    ~Call() { watch_.Leave(); }
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

   private:
    StuckCallWatch& watch_;
  };

  // Looks at once whether the run's thread is held (a break has come).
  void Wake();

  // How long a call may go on after a break before the watch ends the run.
  static constexpr std::chrono::milliseconds kGrace{500};

 private:
  void Enter();
  void Leave();
  void Watch();

  std::function<void()> end_run_;
  bool (*break_came_)();
  // Odd while the run's thread is inside a call; each call adds two.
  std::atomic<uint64_t> calls_{0};
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  bool woken_ = false;
  std::optional<std::thread> thread_;
};

// The directories of a source, each read under the watch.
class WatchedDirectories : public DirectorySource {
 public:
  WatchedDirectories(DirectorySource& source, StuckCallWatch& watch)
      : source_(source), watch_(watch) {}

  bool ReadDirectory(int drive, std::string_view dir, DirectoryListing& out) override {
    StuckCallWatch::Call call(watch_);
    return source_.ReadDirectory(drive, dir, out);
  }
  std::optional<EntryDetails> ReadDetails(int drive, std::string_view dir,
                                          std::string_view host_name, uint8_t& attribute) override {
    StuckCallWatch::Call call(watch_);
    return source_.ReadDetails(drive, dir, host_name, attribute);
  }

 private:
  DirectorySource& source_;
  StuckCallWatch& watch_;
};

}  // namespace nameseek
