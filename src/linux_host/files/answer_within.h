// A question put to a file system with a deadline. A file system whose
// server has gone (a network share out of reach, a FUSE server stopped)
// never answers, and the kernel lets no signal end the wait: the question
// is asked on a thread of its own, and the run waits for it only so long.
// A thread left waiting keeps nothing of the run's and ends with the
// process.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "linux_host/files/thread_without_signals.h"

namespace nameseek {

// How long a drive may take to answer a question the run can do without:
// a server on a network answers in milliseconds, or within a second on a
// slow link; much longer, and it is taken for gone.
inline constexpr std::chrono::milliseconds kDriveAnswerDeadline{2000};

// How often a wait looks whether the run is to end.
inline constexpr std::chrono::milliseconds kLookForTheEndEvery{50};

// Tells whether a wait is to be given up (the run is to end).
using GiveUp = bool (*)();

// The answer of `question`, or nothing when it has not come within
// `deadline`, or once `give_up` (when given) tells that the run is to end.
template <typename T>
std::optional<T> AnswerWithin(std::chrono::milliseconds deadline, std::function<T()> question,
                              GiveUp give_up = nullptr) {
  struct Waiting {
    std::mutex mutex;
    std::condition_variable answered;
    std::optional<T> answer;
  };
  auto waiting = std::make_shared<Waiting>();
  try {
    ThreadWithoutSignals([waiting, question = std::move(question)] {
      T answer = question();
      std::lock_guard<std::mutex> lock(waiting->mutex);
      waiting->answer = std::move(answer);
      waiting->answered.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    return std::nullopt;  // no thread to be had: no answer either
  }
  const auto end = std::chrono::steady_clock::now() + deadline;
  std::unique_lock<std::mutex> lock(waiting->mutex);
  while (!waiting->answer && std::chrono::steady_clock::now() < end) {
    if (give_up != nullptr && give_up()) break;
    waiting->answered.wait_for(lock, kLookForTheEndEvery);
  }
  return waiting->answer;
}

}  // namespace nameseek
