// A question put to a file system by a process of its own, with a
// deadline: a file system whose server has gone may hold the asker in the
// kernel for ever, and only a process can be left so held without holding
// the run. A late answer is never waited for; the process ends by itself
// once its file system answers (its write to the run fails) and is reaped
// then (see detached_process.h).
//
// A run short of processes or descriptors cannot have the asker: a
// question that cannot hold (the caller knows its file system for a disk's)
// is then asked in the run's own process; any other comes back as one
// that could not be asked, with the cause, never as one that was not
// answered.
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

// How a question fared.
enum class Asked {
  kAnswered,  // the answer is in (from the asker, or asked here)
  kLate,      // the asker did not answer within the deadline, or ended without a word
  kGivenUp,   // the run is to end
  kNoAsker,   // no process, or no descriptors to ask through, could be had
};

struct AskOutcome {
  Asked asked = Asked::kLate;
  ReceivedAnswer answer;  // when kAnswered
  int error = 0;          // kNoAsker: what fork or socketpair said (errno)
  explicit operator bool() const { return asked == Asked::kAnswered; }
};

// Where a question may be asked when no process can be had for it.
enum class WhenNoAsker {
  kSayWhy,   // nowhere: kNoAsker (its file system may hold its caller)
  kAskHere,  // in the run's own process (a disk's file system answers)
};

// The answer of `question`, asked in a detached process within `deadline`
// (of time the run runs: see Patience), unless `give_up` (if given) says the run is to end. When
// the socket pair to ask through cannot be had for want of descriptors, `give_back` (when given) is
// called for one to be given back, as long as it returns true, before the question is taken for one
// that cannot be asked there.
AskOutcome AskInProcess(std::chrono::milliseconds deadline,
                        const std::function<ProcessAnswer()>& question, GiveUp give_up = nullptr,
                        WhenNoAsker when_no_asker = WhenNoAsker::kSayWhy,
                        const std::function<bool()>& give_back = nullptr);

// AskInProcess's answer alone: nothing when it has not come within
// `deadline`, when `give_up` (if given) says the run is to end, or when
// no process can be had. Throws DescriptorsExhausted when the two
// descriptors to ask through cannot be had.
std::optional<ReceivedAnswer> AnswerInProcess(std::chrono::milliseconds deadline,
                                              const std::function<ProcessAnswer()>& question,
                                              GiveUp give_up = nullptr);

}  // namespace nameseek
