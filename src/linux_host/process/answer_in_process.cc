#include "linux_host/process/answer_in_process.h"

#include <sys/socket.h>

#include <cerrno>
#include <utility>

#include "linux_host/io/descriptors_exhausted.h"
#include "linux_host/process/detached_process.h"

namespace nameseek {

std::optional<ReceivedAnswer> AnswerInProcess(std::chrono::milliseconds deadline,
                                              const std::function<ProcessAnswer()>& question,
                                              GiveUp give_up) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    if (errno == EMFILE || errno == ENFILE) throw DescriptorsExhausted();
    return std::nullopt;
  }
  UniqueFd ours(ends[0]);
  UniqueFd theirs(ends[1]);
  const int answer_fd = theirs.get();
  const int kept[] = {answer_fd};
  const bool started = StartDetached(kept, [&question, answer_fd] {
    const ProcessAnswer answer = question();
    SendMessage(answer_fd, answer.bytes, answer.fd);
  });
  // Only the asker holds its end now: should it end without a word, the
  // read here sees the end at once.
  theirs.Reset();
  if (!started) return std::nullopt;
  ReceivedAnswer answer;
  if (ReceiveMessage(ours.get(), Patience{deadline, give_up}, answer.bytes, &answer.fd) !=
      Received::kMessage) {
    return std::nullopt;
  }
  return answer;
}

}  // namespace nameseek
