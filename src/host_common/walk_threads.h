// How many threads read a drive's directories: the walk's own and the
// read-ahead's, from NAMESEEK_THREADS or from the machine's cores.
#pragma once

#include <cstddef>

namespace nameseek {

struct WalkThreads {
  // The walk's thread and the read-ahead's that always read.
  size_t threads;
  // The read-ahead's that read only while the disk is slow to answer.
  size_t more_when_slow;
};

// NAMESEEK_THREADS when it is a number from 1 on (1: the walk's thread
// alone, else that many all the time, up to 64). Else, from memory, as many
// as the machine has cores up to 8: more only wait for each other. A cold
// disk answers many reads at once: while it is slow to answer, up to 32
// read (bench/README.md: how many help).
WalkThreads ThreadsOfTheWalk();

}  // namespace nameseek
