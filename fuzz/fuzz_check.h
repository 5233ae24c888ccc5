// What the fuzz targets use to say that a property of the program broke:
// a message naming the property, then abort(), which libFuzzer reports as
// a crash and saves the input for.
#pragma once

#include <cstdio>
#include <cstdlib>

// Aborts with `what` when `condition` is false.
#define FUZZ_CHECK(condition, what)                                                         \
  do {                                                                                      \
    if (!(condition)) {                                                                     \
      std::fprintf(stderr, "property broken: %s (%s, %s:%d)\n", what, #condition, __FILE__, \
                   __LINE__);                                                               \
      std::abort();                                                                         \
    }                                                                                       \
  } while (0)
