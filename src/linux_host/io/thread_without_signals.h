// The run's threads beside the walk's (the read-ahead's workers, the watch,
// the questions put to drives) take no signal: the handlers of Ctrl+C,
// SIGTERM, SIGHUP, Ctrl+Z and the rest then always run on the walk's
// thread, the only one that acts on them and the one whose terminal state
// they give back and take again.
#pragma once

#include <pthread.h>

#include <csignal>
#include <thread>
#include <utility>

namespace nameseek {

// A thread running `body` with every signal blocked but those a fault
// raises in it. Throws as std::thread does when no thread can be had.
template <typename Body>
std::thread ThreadWithoutSignals(Body&& body) {
  sigset_t blocked;
  sigfillset(&blocked);
  for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT}) {
    sigdelset(&blocked, fault);
  }
  sigset_t before;
  // A new thread starts with its creator's mask: blocked from its first
  // instruction on.
  pthread_sigmask(SIG_BLOCK, &blocked, &before);
  try {
    std::thread thread(std::forward<Body>(body));
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return thread;
  } catch (...) {
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    throw;
  }
}

}  // namespace nameseek
