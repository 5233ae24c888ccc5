// The read-ahead's work queue: the directories queued for the workers,
// nearest to the walk first, and the workers' sleep and wake-up when there
// is nothing to claim or no room to claim it.
//
// The heap is guarded by the workers' lock (SharedLock). A worker that
// finds nothing counts itself idle with the lock held, and sleeps until
// `wake_` moves from the value it saw before it looked; whoever queues
// work does so under the lock and then, seeing a worker idle, raises
// `wake_`: the lock orders the two, so the worker either found the work or
// is woken. A worker that finds no room sets `waiting_for_room_` before
// its last look at the budget; whoever makes room changes the budget
// before it looks at the flag (both sequentially consistent: see
// read_ahead_budget.h). `stopping_` is set before `wake_` is raised for
// the last time, and read after `wake_` is seen: a worker that saw it
// unset sleeps on a `wake_` that will move.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "host_common/read_ahead_node.h"

namespace nameseek::read_ahead {

// The most directories a worker claims at once.
constexpr size_t kMostClaimed = 2;

class Queue {
 public:
  // --- The heap, with the lock held. An entry whose node has moved on
  // since it was queued (taken over by the walk, dropped, recycled) no
  // longer matches the node's word and is passed over when it comes up.
  bool Empty(const SharedLock&) const { return entries_.empty(); }
  size_t Size(const SharedLock&) const { return entries_.size(); }
  void Push(const SharedLock&, const Queued& entry) {
    entries_.push_back(entry);
    std::push_heap(entries_.begin(), entries_.end(), Later);
  }
  Queued Pop(const SharedLock&) {
    std::pop_heap(entries_.begin(), entries_.end(), Later);
    const Queued top = entries_.back();
    entries_.pop_back();
    return top;
  }

  // --- The workers' sleep
  // Seen by a worker before it looks for work.
  uint32_t WakeSeen() const { return wake_.load(); }
  // A worker found nothing to claim now; with the lock held.
  void Idle(const SharedLock&) { ++idle_workers_; }
  // Sleeps until woken after `seen`.
  void Sleep(uint32_t seen);
  // Wakes `n` idle workers (every one by default).
  void Wake(size_t n = SIZE_MAX);
  // Wakes as many as `n` when any are idle.
  void WakeIdle(size_t n) {
    if (idle_workers_ > 0) Wake(n);
  }

  // --- Room
  // A worker sleeps until there is room again.
  void WaitForRoom() { waiting_for_room_ = true; }
  bool WaitsForRoom() const { return waiting_for_room_; }
  // Room has been made: `n` of the workers waiting for it are woken.
  void WakeForRoom(size_t n) {
    if (waiting_for_room_.exchange(false)) Wake(n);
  }

  // --- The end
  void Stop() {
    stopping_ = true;
    Wake();
  }
  bool Stopping() const { return stopping_; }

 private:
  static bool Later(const Queued& a, const Queued& b) { return a.order > b.order; }

  std::vector<Queued> entries_;
  std::atomic<uint32_t> wake_{0};  // raised for every wake-up of the workers
  std::atomic<size_t> idle_workers_{0};
  std::atomic<bool> waiting_for_room_{false};
  std::atomic<bool> stopping_{false};
};

}  // namespace nameseek::read_ahead
