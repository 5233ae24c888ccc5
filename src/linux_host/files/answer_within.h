// A question put to a file system with a deadline. A file system whose
// server has gone (a network share out of reach, a FUSE server stopped)
// may never answer, and the kernel may let no signal end the wait, not
// even SIGKILL: the question is asked by a process of its own (see
// linux_host/process/answer_in_process.h), and the run waits for it only
// so long.
#pragma once

#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "linux_host/process/answer_in_process.h"
#include "linux_host/process/message_channel.h"

namespace nameseek {

// How long a drive may take to answer a question the run can do without:
// a server on a network answers in milliseconds, or within a second on a
// slow link; much longer, and it is taken for gone.
inline constexpr std::chrono::milliseconds kDriveAnswerDeadline{2000};

// The answer of `question`, or nothing when it has not come within
// `deadline`, or once `give_up` (when given) tells that the run is to end.
// The answer travels as its bytes: T is a plain value.
template <typename T>
std::optional<T> AnswerWithin(std::chrono::milliseconds deadline, std::function<T()> question,
                              GiveUp give_up = nullptr) {
  static_assert(std::is_trivially_copyable_v<T>);
  const std::optional<ReceivedAnswer> answer = AnswerInProcess(
      deadline,
      [&question] {
        const T value = question();
        ProcessAnswer bytes;
        bytes.bytes.assign(reinterpret_cast<const char*>(&value), sizeof value);
        return bytes;
      },
      give_up);
  if (!answer || answer->bytes.size() != sizeof(T)) return std::nullopt;
  T value;
  std::memcpy(&value, answer->bytes.data(), sizeof value);
  return value;
}

}  // namespace nameseek
