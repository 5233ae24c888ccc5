#include "linux_host/process/answer_in_process.h"

#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <utility>

#include "linux_host/io/descriptors_exhausted.h"
#include "linux_host/process/detached_process.h"

namespace nameseek {
namespace {

// How long at most an asker that has answered is waited for to end: it
// has only to close its socket and exit, which takes far less even on a
// loaded machine (one left is reaped by a later sweep).
constexpr std::chrono::milliseconds kAnsweredAskerEnds{500};

// The question asked in the run's own process.
AskOutcome AskedHere(const std::function<ProcessAnswer()>& question) {
  ProcessAnswer here = question();
  AskOutcome outcome;
  outcome.asked = Asked::kAnswered;
  outcome.answer.bytes = std::move(here.bytes);
  outcome.answer.fd.Reset(here.fd);
  return outcome;
}

AskOutcome NoAsker(int error, const std::function<ProcessAnswer()>& question,
                   WhenNoAsker when_no_asker) {
  if (when_no_asker == WhenNoAsker::kAskHere) return AskedHere(question);
  AskOutcome outcome;
  outcome.asked = Asked::kNoAsker;
  outcome.error = error;
  return outcome;
}

}  // namespace

AskOutcome AskInProcess(std::chrono::milliseconds deadline,
                        const std::function<ProcessAnswer()>& question, GiveUp give_up,
                        WhenNoAsker when_no_asker, const std::function<bool()>& give_back) {
  int ends[2];
  while (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    const int error = errno;
    if (error == EMFILE && give_back && give_back()) continue;
    return NoAsker(error, question, when_no_asker);
  }
  UniqueFd ours(ends[0]);
  UniqueFd theirs(ends[1]);
  const int answer_fd = theirs.get();
  const int kept[] = {answer_fd};
  pid_t asker = 0;
  const bool started = StartDetached(
      kept,
      [&question, answer_fd] {
        const ProcessAnswer answer = question();
        SendMessage(answer_fd, answer.bytes, answer.fd);
      },
      &asker);
  const int fork_error = errno;
  // Only the asker holds its end now: should it end without a word, the
  // read here sees the end at once.
  theirs.Reset();
  if (!started) {
    ours.Reset();
    return NoAsker(fork_error, question, when_no_asker);
  }
  AskOutcome outcome;
  switch (ReceiveMessage(ours.get(), Patience{deadline, give_up}, outcome.answer.bytes,
                         &outcome.answer.fd)) {
    case Received::kMessage:
      outcome.asked = Asked::kAnswered;
      // Answered, the asker is ending: reaped now, not left a zombie
      // until the next one is started.
      ReapDoneDetached(asker, kAnsweredAskerEnds);
      break;
    case Received::kGivenUp:
      outcome.asked = Asked::kGivenUp;
      break;
    case Received::kLate:
    case Received::kBroken:
      outcome.asked = Asked::kLate;
      break;
  }
  return outcome;
}

std::optional<ReceivedAnswer> AnswerInProcess(std::chrono::milliseconds deadline,
                                              const std::function<ProcessAnswer()>& question,
                                              GiveUp give_up) {
  AskOutcome outcome = AskInProcess(deadline, question, give_up);
  if (outcome.asked == Asked::kNoAsker && (outcome.error == EMFILE || outcome.error == ENFILE)) {
    throw DescriptorsExhausted();
  }
  if (!outcome) return std::nullopt;
  return std::move(outcome.answer);
}

}  // namespace nameseek
