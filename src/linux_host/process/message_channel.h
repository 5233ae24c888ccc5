// Messages between the run and a process of its own, over a stream socket:
// each a length and its bytes, the first part of it able to carry a
// descriptor. The run's side waits for an answer only so long, and never
// past the moment the run is to end; the other side's writes to a run that
// has gone fail (EPIPE), so that it ends.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "linux_host/io/unique_fd.h"

namespace nameseek {

// Tells whether a wait is to be given up (the run is to end).
using GiveUp = bool (*)();

// Sends message `bytes` on socket `fd`, with descriptor `pass` when it is
// not -1. False when the other side has gone or the socket failed.
bool SendMessage(int fd, std::string_view bytes, int pass = -1);

// How a wait for a message ended.
enum class Received {
  kMessage,  // the message is in
  kLate,     // the deadline passed first
  kGivenUp,  // `give_up` said so first
  kBroken,   // the other side went (or sent what is no message)
};

// Receives one message from socket `fd` into `bytes` (and the descriptor
// sent with it, if any, into `passed`), waiting until `deadline_ns` on the
// monotonic clock (-1: no deadline) and looking at `give_up` (when given)
// every kLookForTheEndEveryMs.
Received ReceiveMessage(int fd, int64_t deadline_ns, GiveUp give_up, std::string& bytes,
                        UniqueFd* passed = nullptr);

// How often a wait looks whether the run is to end.
inline constexpr int kLookForTheEndEveryMs = 50;

}  // namespace nameseek
