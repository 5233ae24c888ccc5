// Walks a find pattern's directory components down from the drive's root.
// Host names may hold "\": when a component leads nowhere, it is tried
// joined by "\" with the components that follow it.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "dos_services/directory_cache.h"
#include "dos_services/find_pattern.h"

namespace nameseek {

// What a find does with its final name in a directory the pattern leads to.
class FinalNameTry {
 public:
  // Tries the final name `final_upper` in `dir`: 0 when the find is
  // settled there, else the DOS error code of the failure.
  virtual uint16_t Try(const std::shared_ptr<CachedDirectory>& dir,
                       std::string_view final_upper) = 0;

 protected:
  ~FinalNameTry() = default;
};

// Resolves `pattern`'s directories and hands each candidate directory with
// its final name to `try_final` until one settles. 0 then; else the error
// code of the plain reading of the pattern (path not found when a
// directory on it is missing or unreadable, or what `try_final` answered).
uint16_t ResolvePath(DirectoryCache& cache, const FindPattern& pattern, FinalNameTry& try_final);

}  // namespace nameseek
