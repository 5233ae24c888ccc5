#include "linux_host/files/threads_within_address_space.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace nameseek {
namespace {

// The heap the C library gives a thread of its own reserves this much
// address space on a 64-bit machine, however little it holds.
constexpr size_t kThreadHeap = size_t{64} << 20;
// A thread's stack where the default cannot be read: the usual 8 MiB.
constexpr size_t kUsualStack = size_t{8} << 20;

size_t DefaultThreadStack() {
  pthread_attr_t attr;
  size_t stack = 0;
  size_t guard = 0;
  if (pthread_getattr_default_np(&attr) != 0) return kUsualStack;
  if (pthread_attr_getstacksize(&attr, &stack) != 0) stack = kUsualStack;
  if (pthread_attr_getguardsize(&attr, &guard) != 0) guard = 0;
  pthread_attr_destroy(&attr);
  return stack + guard;
}

// The process's address space now, from /proc/self/statm (its first
// number, in pages); 0 when it cannot be read.
size_t AddressSpaceInUse() {
  FILE* statm = std::fopen("/proc/self/statm", "re");
  if (statm == nullptr) return 0;
  unsigned long pages = 0;
  const bool read = std::fscanf(statm, "%lu", &pages) == 1;
  std::fclose(statm);
  const long page = sysconf(_SC_PAGESIZE);
  return read && page > 0 ? pages * static_cast<size_t>(page) : 0;
}

}  // namespace

AddressSpace AddressSpaceNow() {
  AddressSpace space;
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return space;
  space.limit = static_cast<size_t>(limit.rlim_cur);
  space.in_use = AddressSpaceInUse();
  space.per_thread = DefaultThreadStack() + kThreadHeap;
  return space;
}

WalkThreads ThreadsWithin(const AddressSpace& space, WalkThreads wanted) {
  if (!space.limit || space.per_thread == 0) return wanted;
  const size_t taken = space.in_use + kAddressSpaceForTheWalk;
  const size_t room = *space.limit > taken ? (*space.limit - taken) / space.per_thread : 0;
  WalkThreads fitting;
  fitting.threads = std::clamp<size_t>(room + 1, 1, std::max<size_t>(wanted.threads, 1));
  const size_t left = room - (fitting.threads - 1);
  fitting.more_when_slow = fitting.threads > 1 ? std::min(wanted.more_when_slow, left) : 0;
  return fitting;
}

}  // namespace nameseek
