#include "machine/path_resolver.h"

#include <string>
#include <tuple>

#include "machine/dos_errors.h"

namespace nameseek {
namespace {

class Resolver {
 public:
  Resolver(DirectoryCache& cache, const FindPattern& pattern, const FinalNameTry& try_final)
      : cache_(cache), pattern_(pattern), try_final_(try_final) {}

  // Looks for `first` and then components `next` on below `dir`; `first`
  // may be a joined name, so it is passed on its own.
  uint16_t Search(const std::shared_ptr<CachedDirectory>& dir, std::string_view first,
                  size_t next) {
    if (next == pattern_.size()) return try_final_(dir, first);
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

  // The plain reading of the pattern goes down the path as far as the cache
  // holds it: the deepest such directory, and the components used.
  std::pair<std::shared_ptr<CachedDirectory>, size_t> DeepestCached(
      std::shared_ptr<CachedDirectory> dir) {
    size_t used = 0;
    // Finds come in runs on one directory and its subdirectories: the last
    // directory reached saves following the path from the root.
    if (auto remembered = cache_.Remembered(pattern_.drive(), pattern_.path())) {
      std::tie(dir, used) = *remembered;
    }
    while (used + 1 < pattern_.size()) {
      auto child = cache_.OnPath(*dir, pattern_.component(used));
      if (!child) break;
      dir = std::move(child);
      ++used;
    }
    if (used > 0) cache_.RememberPrefix(pattern_.drive(), pattern_.Prefix(used), used, dir);
    return {dir, used};
  }

 private:
  DirectoryCache& cache_;
  const FindPattern& pattern_;
  const FinalNameTry& try_final_;
};

}  // namespace

// Most finds name a directory the cache holds on its path: they start
// there, which makes a find cost the length of its pattern, not the depth
// times the lookups. Only when that fails is the whole search made, with
// every joined reading, from the root.
uint16_t ResolvePath(DirectoryCache& cache, const FindPattern& pattern,
                     const FinalNameTry& try_final) {
  auto root = cache.Root(pattern.drive());
  if (!root) return dos_error::kPathNotFound;
  Resolver resolver(cache, pattern, try_final);
  const auto [start, used] = resolver.DeepestCached(root);
  if (used > 0 && resolver.Search(start, pattern.component(used), used + 1) == 0) return 0;
  return resolver.Search(root, pattern.component(0), 1);
}

}  // namespace nameseek
