#include "linux_host/terminal/signals.h"

#include <algorithm>
#include <csignal>
#include <iterator>
#include <vector>

namespace nameseek {

std::atomic<int> signal_state::break_latch{0};

namespace {

std::atomic<int> g_end_requested{0};
std::atomic<int> g_hangup{0};
TerminalHooks g_hooks;

// The signals the run handles, and the handlers they had before.
constexpr int kHandled[] = {SIGINT,  SIGTERM, SIGHUP,  SIGPIPE,   SIGXFSZ, SIGTSTP,
                            SIGCONT, SIGQUIT, SIGUSR1, SIGUSR2,   SIGALRM, SIGVTALRM,
                            SIGPROF, SIGXCPU, SIGPWR,  SIGSTKFLT, SIGIO};
// Those that end the run, taken by the signal thread.
constexpr int kEnding[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction g_previous[std::size(kHandled)];

// A signal the run starts with ignored stays ignored: a run under nohup
// outlives its terminal, and a background job of a shell without job
// control is not ended by the Ctrl+C or Ctrl+\ typed for the job in the
// foreground. A continue comes whatever it is set to: the terminal is
// taken again.
bool LeftIgnored(int signal, const struct sigaction& previous) {
  return previous.sa_handler == SIG_IGN && signal != SIGCONT;
}

void OnBreak(int signal) {
  signal_state::break_latch = 1;
  if (signal != SIGINT) g_end_requested = 1;
  if (signal == SIGHUP) g_hangup = 1;
}

// Raises `signal` with its default action, the terminal given back first;
// afterwards (for a stop, once continued) the handler is put back.
void ActByDefault(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  raise(signal);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  action.sa_handler = handler;
  sigaction(signal, &action, nullptr);
}

void OnStop(int signal) {
  if (g_hooks.give_back) g_hooks.give_back();
  ActByDefault(signal, OnStop);
  // Here the process has been continued.
  if (g_hooks.take_again) g_hooks.take_again();
}

void OnContinue(int) {
  if (g_hooks.take_again) g_hooks.take_again();
}

// Ctrl+\ and the signals that end the process by default and are not the
// run's to end it its own way (a CPU time limit, a timer or a user's signal
// nobody catches): the process ends as the signal has it, the terminal
// given back first.
void OnEndingByDefault(int signal) {
  if (g_hooks.give_back) g_hooks.give_back();
  ActByDefault(signal, OnEndingByDefault);
}

// The thread that took the signal keeps waking the walk's while the run is
// to end and has not yet.
bool RunIsToEnd() { return signal_state::break_latch.load() != 0 || g_end_requested.load() != 0; }

void (*HandlerOf(int signal))(int) {
  switch (signal) {
    case SIGPIPE:
      return SIG_IGN;
    case SIGXFSZ:
      return SIG_IGN;
    case SIGTSTP:
      return OnStop;
    case SIGCONT:
      return OnContinue;
    case SIGINT:
    case SIGTERM:
    case SIGHUP:
      return OnBreak;
    default:
      return OnEndingByDefault;
  }
}

}  // namespace

RunSignals::RunSignals(TerminalHooks hooks) {
  g_hooks = hooks;
  signal_state::break_latch = 0;
  g_end_requested = 0;
  g_hangup = 0;
  std::vector<int> ending;
  for (size_t i = 0; i < std::size(kHandled); ++i) {
    sigaction(kHandled[i], nullptr, &g_previous[i]);
    if (LeftIgnored(kHandled[i], g_previous[i])) continue;
    if (std::ranges::find(kEnding, kHandled[i]) != std::end(kEnding)) ending.push_back(kHandled[i]);
    struct sigaction action {};
    action.sa_handler = HandlerOf(kHandled[i]);
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a key wait, a sleep or a write wakes on the signal.
    action.sa_flags = 0;
    sigaction(kHandled[i], &action, nullptr);
  }
  installed_ = true;
  // The handlers above stay for a thread that does not block the signals
  // (or when no thread can be had).
  // An ignored signal is left out: blocked, it would be kept for the
  // thread to read instead of being dropped.
  thread_ = std::make_unique<SignalThread>(ending, OnBreak, RunIsToEnd);
}

RunSignals::~RunSignals() { Restore(); }

void RunSignals::Restore() {
  if (!installed_) return;
  thread_.reset();
  for (size_t i = 0; i < std::size(kHandled); ++i) sigaction(kHandled[i], &g_previous[i], nullptr);
  g_hooks = {};
  installed_ = false;
}

void RunSignals::SetBreakListener(std::function<void()> listener) {
  if (thread_) thread_->SetListener(std::move(listener));
}

void RunSignals::TakePending() {
  if (thread_) thread_->TakePending();
}

void ClearBreakLatch() { signal_state::break_latch = 0; }
void LatchBreak() { signal_state::break_latch = 1; }
bool EndRequested() { return g_end_requested.load() != 0; }
bool HangupReceived() { return g_hangup.load() != 0; }

}  // namespace nameseek
