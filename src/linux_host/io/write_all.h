// Writes all of a byte string to a descriptor: the one write loop of the
// Linux host, for standard output, the terminal, standard error and the
// screen's lines alike, with one rule for every way a write can stop short.
#pragma once

#include <cstddef>
#include <string_view>

namespace nameseek {

// How a WriteAll ended.
struct WriteOutcome {
  // The bytes written, from the first on.
  size_t written = 0;
  // 0 when every byte was written or the write was stopped; the errno of
  // the error that ended it otherwise.
  int error = 0;
};

// Asked when a write cannot go on at once; true stops it there (the run is
// ending). Called from wherever WriteAll is: in a signal handler it must be
// safe there.
using StopWriting = bool (*)(void* context);

// Writes `bytes` to `fd` until all are written, the descriptor fails or
// `stop` says to stop:
// - a write that a signal interrupts is made again;
// - a descriptor that takes nothing now (EAGAIN: it is non-blocking and
//   full) is waited for with poll, and the rest goes out once it takes
//   more: nothing is lost;
// - at either, `stop` (when given) is asked first, and true ends the write;
// - any other error ends it, as does a descriptor that has hung up.
// Safe in a signal handler when `stop` is.
WriteOutcome WriteAll(int fd, std::string_view bytes, StopWriting stop = nullptr,
                      void* context = nullptr);

}  // namespace nameseek
