// Messages between the run and a process of its own, over a stream socket:
// each a length and its bytes, the first part of it able to carry a
// descriptor, and signs of life between them. The run's side waits for a
// message only while the other side keeps silent for less than a limit,
// and never past the moment the run is to end; the other side's writes to
// a run that has gone fail (EPIPE), so that it ends.
#pragma once

#include <chrono>
#include <cstdint>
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

// How often a wait looks whether the run is to end, and the longest slice
// of a silence that is counted at once.
inline constexpr int kLookForTheEndEveryMs = 50;

}  // namespace nameseek
