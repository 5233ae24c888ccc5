// Messages between the run and a process of its own, over a stream socket:
// each a length and its bytes, the first part of it able to carry a
// descriptor, and signs of life between them. The run's side waits for a
// message only while the other side keeps silent for less than a limit,
// and never past the moment the run is to end; the other side's writes to
// a run that has gone fail (EPIPE), so that it ends.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "linux_host/io/monotonic_clock.h"
#include "linux_host/io/unique_fd.h"

namespace nameseek {

// Tells whether a wait is to be given up (the run is to end).
using GiveUp = bool (*)();
// A clock: nanoseconds since some fixed moment.
using NowNanos = int64_t (*)();

// No limit to the other side's silence.
inline constexpr std::chrono::nanoseconds kNoSilenceLimit = std::chrono::nanoseconds::max();

// How long a wait for a message may last.
struct Patience {
  // How long the other side may keep silent (neither a byte of a message
  // nor a sign of life) while the run waits. Only time the run itself runs
  // counts: a stop of the run (Ctrl+Z, SIGSTOP) is no silence of the
  // other side's. A message already waiting is taken whatever the time.
  std::chrono::nanoseconds silence = kNoSilenceLimit;
  // Looked at every kLookForTheEndEveryMs (when given).
  GiveUp give_up = nullptr;
  // The clock the silence is measured on; the tests give one of their own.
  NowNanos clock = MonotonicNanos;
};

// Sends message `bytes` on socket `fd`, with descriptor `pass` when it is
// not -1. False when the other side has gone or the socket failed.
bool SendMessage(int fd, std::string_view bytes, int pass = -1);

// Sends a sign of life, which a wait for a message on the other side takes
// as the end of a silence and passes over. False as SendMessage's.
bool SendSignOfLife(int fd);

// Appends message `bytes` to `out`, framed as SendMessage frames it: many
// messages go in one SendFramed, which costs one write however many.
void AppendFramed(std::string& out, std::string_view bytes);
// Sends what AppendFramed put together. False as SendMessage's.
bool SendFramed(int fd, std::string_view framed);

// How a wait for a message ended.
enum class Received {
  kMessage,  // the message is in
  kLate,     // the other side kept silent for longer than the limit
  kGivenUp,  // `give_up` said so first
  kBroken,   // the other side went (or sent what is no message)
};

// Receives one message from socket `fd` into `bytes` (and the descriptor
// sent with it, if any, into `passed`), as long as `patience` lasts.
Received ReceiveMessage(int fd, const Patience& patience, std::string& bytes,
                        UniqueFd* passed = nullptr);

// Receives the messages of one socket in reads as large as what has come,
// so that many small messages cost one read: as ReceiveMessage, without
// descriptors. Every message of the socket is to be received through it.
class MessageReader {
 public:
  explicit MessageReader(int fd) : fd_(fd) {}

  // As ReceiveMessage.
  Received Receive(const Patience& patience, std::string& bytes);
  // A message if one has come whole, without waiting: kMessage, kBroken,
  // or kLate when none is there (yet).
  Received TryReceive(std::string& bytes);

 private:
  // A whole message at the front of the buffer, taken into `bytes`; signs
  // of life before it are passed over (`heard`: one was). False when none
  // has come whole; `broken` when what came is no message.
  bool TakeBuffered(std::string& bytes, bool& heard, bool& broken);
  // Reads what has come, without waiting; false when the other side has
  // gone (or the socket failed). `got`: bytes came.
  bool ReadWhatCame(bool& got);

  int fd_;
  // What has come: its bytes from begin_ to end_ are not taken yet.
  std::unique_ptr<char[]> buffer_;
  size_t capacity_ = 0;
  size_t begin_ = 0;
  size_t end_ = 0;
};

// How often a wait looks whether the run is to end, and the longest slice
// of a silence that is counted at once.
inline constexpr int kLookForTheEndEveryMs = 50;

}  // namespace nameseek
