// A question put to a file system by a process of its own, with a
// deadline: a file system whose server has gone may hold the asker in the
// kernel for ever, and only a process can be left so held without holding
// the run. A late answer is never waited for; the process ends by itself
// once its file system answers (its write to the run fails) and leaves
// nothing behind (see detached_process.h).
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "linux_host/io/unique_fd.h"
#include "linux_host/process/message_channel.h"

namespace nameseek {

// What the asking process sends back: bytes, and a descriptor it opened
// (-1: none), which arrives as the run's own.
struct ProcessAnswer {
  std::string bytes;
  int fd = -1;  // in the asking process; owned by `question`'s caller there
};

// What arrives.
struct ReceivedAnswer {
  std::string bytes;
  UniqueFd fd;
};

// The answer of `question`, asked in a detached process; nothing when it
// has not come within `deadline` (of time the run runs: see Patience),
// when `give_up` (if given) says the run is to end, or when no process can be had. Throws
// DescriptorsExhausted when the two descriptors to ask through cannot be had.
std::optional<ReceivedAnswer> AnswerInProcess(std::chrono::milliseconds deadline,
                                              const std::function<ProcessAnswer()>& question,
                                              GiveUp give_up = nullptr);

}  // namespace nameseek
