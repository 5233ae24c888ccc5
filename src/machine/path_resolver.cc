#include "machine/path_resolver.h"

#include <string>
#include <vector>

#include "machine/dos_errors.h"
#include "machine/dta.h"

namespace nameseek {
namespace {

// The first subdirectory of `dir` named `upper`; nothing when there is none.
std::optional<uint32_t> FirstDirectoryNamed(CachedDirectory& dir, std::string_view upper) {
  for (uint32_t i : dir.EntriesNamed(upper)) {
    if (dir.listing().Attribute(i) & kAttrDirectory) return i;
  }
  return std::nullopt;
}

class Resolver {
 public:
  Resolver(DirectoryCache& cache, const FinalNameTry& try_final)
      : cache_(cache), try_final_(try_final) {}

  uint16_t Search(const std::shared_ptr<CachedDirectory>& dir, std::vector<std::string> rest) {
    if (rest.size() == 1) return try_final_(dir, rest.front());
    uint16_t plain = dos_error::kPathNotFound;
    if (auto entry = FirstDirectoryNamed(*dir, rest.front())) {
      if (auto child = cache_.Child(dir, *entry)) {
        plain = Search(child, std::vector<std::string>(rest.begin() + 1, rest.end()));
        if (plain == 0) return 0;
      }
    }
    // Only a directory that holds a name with "\" can settle a joined name.
    if (dir->HasNamesWithBackslash()) {
      rest[1] = rest[0] + '\\' + rest[1];
      rest.erase(rest.begin());
      if (Search(dir, std::move(rest)) == 0) return 0;
    }
    return plain;
  }

 private:
  DirectoryCache& cache_;
  const FinalNameTry& try_final_;
};

}  // namespace

uint16_t ResolvePath(DirectoryCache& cache, const FindPattern& pattern,
                     const FinalNameTry& try_final) {
  auto root = cache.Root(pattern.drive);
  if (!root) return dos_error::kPathNotFound;
  return Resolver(cache, try_final).Search(root, pattern.components);
}

}  // namespace nameseek
