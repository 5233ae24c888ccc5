/*
 * Picks the two thread counts from the environment variable if it holds a usable number, otherwise
 * from the core count.
 */
#include "host_common/walk_threads.h"

#include <algorithm>
#include <cstdlib>
#include <thread>

namespace nameseek {
namespace {

constexpr size_t kMostThreads = 8;
constexpr size_t kMostThreadsWhenSlow = 32;
constexpr size_t kMostThreadsGiven = 64;
constexpr const char* kThreadsVariable = "NAMESEEK_THREADS";

}  // namespace

WalkThreads ThreadsOfTheWalk() {
  if (const char* given = std::getenv(kThreadsVariable); given != nullptr) {
    char* end = nullptr;
    const unsigned long n = std::strtoul(given, &end, 10);
    if (end != given && *end == '\0' && n >= 1) return {std::min<size_t>(n, kMostThreadsGiven), 0};
  }
  // hardware_concurrency may return 0 when the count is unknown; that counts as one core.
  const size_t cores = std::max(1u, std::thread::hardware_concurrency());
  const size_t threads = std::min(cores, kMostThreads);
  // 16 cores give 8 and 24, together 32; one core gives 1 and 0.
  return {threads, threads > 1 ? kMostThreadsWhenSlow - threads : 0};
}

}  // namespace nameseek
