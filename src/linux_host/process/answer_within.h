// A question put to a file system with a deadline. A file system whose
// server has gone (a network share out of reach, a FUSE server stopped)
// may never answer, and the kernel may let no signal end the wait, not
// even SIGKILL: the question is asked by a process of its own (see
// linux_host/process/answer_in_process.h), and the run waits for it only
// so long.
#pragma once

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "linux_host/io/descriptors_exhausted.h"
#include "linux_host/process/answer_in_process.h"
#include "linux_host/process/message_channel.h"

namespace nameseek {

// How long a drive may take to answer a question the run can do without:
// a server on a network answers in milliseconds, or within a second on a
// slow link; much longer, and it is taken for gone.
inline constexpr std::chrono::milliseconds kDriveAnswerDeadline{2000};

// How a question of AskWithin fared, and its answer.
template <typename T>
struct AskedWithin {
  Asked asked = Asked::kLate;
  std::optional<T> value;  // when kAnswered
  int error = 0;           // kNoAsker: the cause (errno)
};

// The answer of `question` within `deadline`, or how it failed (see
// AskInProcess). The answer travels as its bytes: T is a plain value.
template <typename T>
AskedWithin<T> AskWithin(std::chrono::milliseconds deadline, std::function<T()> question,
                         GiveUp give_up = nullptr, WhenNoAsker when_no_asker = WhenNoAsker::kSayWhy,
                         const std::function<bool()>& give_back = nullptr) {
  static_assert(std::is_trivially_copyable_v<T>);
  const AskOutcome outcome = AskInProcess(
      deadline,
      [&question] {
        const T value = question();
        ProcessAnswer bytes;
        bytes.bytes.assign(reinterpret_cast<const char*>(&value), sizeof value);
        return bytes;
      },
      give_up, when_no_asker, give_back);
  AskedWithin<T> result;
  result.asked = outcome.asked;
  result.error = outcome.error;
  if (!outcome) return result;
  if (outcome.answer.bytes.size() != sizeof(T)) {
    result.asked = Asked::kLate;  // an asker that ended halfway said nothing
    return result;
  }
  T value;
  std::memcpy(&value, outcome.answer.bytes.data(), sizeof value);
  result.value = value;
  return result;
}

// The answer of `question`, or nothing when it has not come within
// `deadline`, once `give_up` (when given) tells that the run is to end, or
// when no process could be had to ask it. Throws DescriptorsExhausted when
// the two descriptors to ask through cannot be had.
template <typename T>
std::optional<T> AnswerWithin(std::chrono::milliseconds deadline, std::function<T()> question,
                              GiveUp give_up = nullptr) {
  AskedWithin<T> asked = AskWithin<T>(deadline, std::move(question), give_up);
  if (asked.asked == Asked::kNoAsker && (asked.error == EMFILE || asked.error == ENFILE)) {
    throw DescriptorsExhausted();
  }
  return asked.value;
}

}  // namespace nameseek
