// A process of the run's own that the run never waits for. A question put
// to a file system whose server has stopped may hold the asker in the
// kernel for ever, beyond the reach of any signal, even SIGKILL; a thread
// so held keeps its process from ever ending, but a process so held is
// only itself held. Such a process is made no child of the run's (a
// double fork: its parent ends at once and is reaped here), so that the
// run ends whenever the process does, and when the process does end, at
// last, init (or the subreaper) reaps it: nothing of the run's is left.
#pragma once

#include <functional>
#include <span>

namespace nameseek {

// Runs `body` in a detached process, which then ends. The process keeps
// descriptors `keep` (and standard input, output and error on /dev/null,
// so that a shell or pipe reading the run's output does not wait for it),
// is in a session of its own (a Ctrl+Z or Ctrl+C for the run is not for
// it), takes every signal by its default action but SIGPIPE, which it
// ignores (a write to a run that has gone fails with EPIPE). False when no
// process could be started.
bool StartDetached(std::span<const int> keep, const std::function<void()>& body);

}  // namespace nameseek
