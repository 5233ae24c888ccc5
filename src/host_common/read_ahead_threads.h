// The read-ahead's worker threads: started when they are first needed,
// those that read only while the disk is slow once it turns slow, and
// joined at the end; and the watch on the disk that tells them when.
//
// The slow-disk watch: `slow_reads_` is raised by each read that waited
// for the disk and lowered by each that did not, a heuristic whose races
// (two threads' updates in between) only shift it by a read; `slow_wake_`
// is raised when it turns slow, and at the end, after the queue's stop: a
// slow-disk worker reads `slow_wake_` before it looks at the stop and the
// count (all sequentially consistent), so it never sleeps through either.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

namespace nameseek::read_ahead {

class Queue;

class SlowDisk {
 public:
  // A read that takes longer than `slow_read_nanos`, and a microsecond an
  // entry more, is slow.
  explicit SlowDisk(int64_t slow_read_nanos) : slow_read_nanos_(slow_read_nanos) {}
  // Notes how long a directory of `entries` took to open and read.
  void NoteReadTime(int64_t nanos, size_t entries);
  bool IsSlow() const { return slow_reads_ > 0; }
  // For a worker that reads only while the disk is slow: true when it is,
  // else (or at the end, false too) after it has waited for a change.
  bool WaitUntilSlow(const Queue& queue);
  // Wakes every worker waiting for the disk to turn slow.
  void WakeAll();

 private:
  const int64_t slow_read_nanos_;
  std::atomic<int> slow_reads_{0};
  std::atomic<uint32_t> slow_wake_{0};
};

class Threads {
 public:
  using StartThread = std::function<std::thread(std::function<void()>)>;
  // `workers` in all, `for_slow_disks` of them only while the disk is slow,
  // each started by `start` (by default a plain std::thread) running
  // `work` (told whether it is one for a slow disk).
  Threads(size_t workers, size_t for_slow_disks, StartThread start,
          std::function<void(bool for_slow_disks)> work);
  // Starts the workers that read at all times, as many as can be had.
  void StartWorkers();
  // Starts those for a slow disk once `disk` has turned slow.
  void StartSlowDiskWorkersOnceSlow(const SlowDisk& disk);
  bool Started() const { return started_; }
  // False when there are no workers to read ahead.
  bool ReadsAhead() const { return workers_ > 0 && !(started_ && threads_.empty()); }
  // Waits for every worker (once told to stop).
  void JoinAll();

 private:
  void Start(bool for_slow_disks);

  const size_t workers_;
  const size_t for_slow_disks_;
  const StartThread start_;
  const std::function<void(bool)> work_;
  bool started_ = false;       // the workers that read at all times
  bool slow_started_ = false;  // those that read while the disk is slow
  std::vector<std::thread> threads_;
};

}  // namespace nameseek::read_ahead
