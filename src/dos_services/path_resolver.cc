#include "dos_services/path_resolver.h"

#include <string>

#include "machine/dos_interface.h"

namespace nameseek {
namespace {

class Resolver {
 public:
  Resolver(DirectoryCache& cache, const FindPattern& pattern, FinalNameTry& try_final)
      : cache_(cache), pattern_(pattern), try_final_(try_final) {}

  // Looks for `first` and then components `next` on below `dir`; `first`
  // may be a joined name, so it is passed on its own.
  uint16_t Search(const std::shared_ptr<CachedDirectory>& dir, std::string_view first,
                  size_t next) {
    if (next == pattern_.size()) return try_final_.Try(dir, first);
    uint16_t plain = dos_error::kPathNotFound;
    if (auto entry = dir->FirstDirectoryNamed(first)) {
      if (auto child = cache_.Child(dir, *entry)) {
        plain = Search(child, pattern_.component(next), next + 1);
        if (plain == 0) return 0;
      }
    }
    // Only a directory that holds a name with "\" can settle a joined name.
    if (dir->HasNamesWithBackslash()) {
      std::string joined(first);
      joined += '\\';
      joined += pattern_.component(next);
      if (Search(dir, joined, next + 1) == 0) return 0;
    }
    return plain;
  }

 private:
  DirectoryCache& cache_;
  const FindPattern& pattern_;
  FinalNameTry& try_final_;
};

}  // namespace

// Most finds name a directory the cache holds on its path: they start
// there, which makes a find cost the length of its pattern, not the depth
// times the lookups. The search from the root goes the same way down to
// that directory, so it is made only when that start fails and a directory
// above it could also be read with joined names.
uint16_t ResolvePath(DirectoryCache& cache, const FindPattern& pattern, FinalNameTry& try_final) {
  // Both directories stay on the path while the search looks below them.
  const std::shared_ptr<CachedDirectory>& root = cache.Root(pattern.drive());
  if (!root) return dos_error::kPathNotFound;
  Resolver resolver(cache, pattern, try_final);
  if (const auto start = cache.DeepestOnPath(pattern); start && start->components > 0) {
    const uint16_t error =
        resolver.Search(cache.OnPath(start->components), pattern.component(start->components),
                        start->components + 1);
    if (error == 0 || !start->backslash_names_above) return error;
  }
  return resolver.Search(root, pattern.component(0), 1);
}

}  // namespace nameseek
