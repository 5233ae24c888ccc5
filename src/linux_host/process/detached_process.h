// A process of the run's own that the run never waits for. A question put
// to a file system whose server has stopped may hold the asker in the
// kernel for ever, beyond the reach of any signal, even SIGKILL; a thread
// so held keeps its process from ever ending, but a process so held is
// only itself held. The run forks it and goes on; it reaps it, without
// waiting, once it has ended (once it has given its answer, before the next
// such process is started, and at each drive's end and the run's end): no
// process of the run's is left a zombie past its
// answer, counted against a limit of processes. One that is still held
// when the run ends is given to init (or the subreaper), which reaps it
// whenever it ends at last.
//
// Forking while other threads run: the child has only the forking thread,
// and a lock another thread held at the fork stays held there for ever.
// The body of a detached process therefore runs only code that takes no
// lock another thread of the run may hold: system calls; malloc and free,
// which glibc's fork gives the child unlocked (it takes every arena's lock
// before the fork and releases them in both processes after it); and the
// program's own reading of directories, whose one call that takes a lock
// of the C library's, localtime_r's lock of the time-zone rules, is kept
// out of every fork (see linux_host/files/dos_time.cc). It takes none of
// the locks of the read-ahead, the signal thread or the stuck-call watch.
// detached_process_test.cc forks while threads hold all of these.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <span>

namespace nameseek {

// Runs `body` in a process of its own, which then ends. The process keeps
// descriptors `keep` (and standard input, output and error on /dev/null,
// so that a shell or pipe reading the run's output does not wait for it),
// is in a session of its own (a Ctrl+Z or Ctrl+C for the run is not for
// it), takes every signal by its default action but SIGPIPE, which it
// ignores (a write to a run that has gone fails with EPIPE). False, and
// errno the fork's (EAGAIN: no process to be had), when no process could be
// started. First reaps the processes started before that have ended.
// `started_pid`, when given, gets the process's id.
bool StartDetached(std::span<const int> keep, const std::function<void()>& body,
                   pid_t* started_pid = nullptr);

// Reaps the processes StartDetached started that have ended, without
// waiting for the others; returns how many are still running.
size_t ReapEndedDetached();

// Reaps process `pid` (started by StartDetached), which has said it is
// done (its answer has come: it is only ending), waiting for it to end at
// most `most`, then the others that have ended, without waiting. Never
// called for a process that may still be held by its file system.
void ReapDoneDetached(pid_t pid, std::chrono::milliseconds most);

}  // namespace nameseek
