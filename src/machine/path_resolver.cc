#include "machine/path_resolver.h"

#include <span>
#include <string>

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

  // Looks for `first` and then `rest` below `dir`; `first` may be a joined
  // name, so it is passed on its own.
  uint16_t Search(const std::shared_ptr<CachedDirectory>& dir, std::string_view first,
                  std::span<const std::string> rest) {
    if (rest.empty()) return try_final_(dir, first);
    uint16_t plain = dos_error::kPathNotFound;
    if (auto entry = FirstDirectoryNamed(*dir, first)) {
      if (auto child = cache_.Child(dir, *entry)) {
        plain = Search(child, rest.front(), rest.subspan(1));
        if (plain == 0) return 0;
      }
    }
    // Only a directory that holds a name with "\" can settle a joined name.
    if (dir->HasNamesWithBackslash()) {
      std::string joined(first);
      joined += '\\';
      joined += rest.front();
      if (Search(dir, joined, rest.subspan(1)) == 0) return 0;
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
  const std::span<const std::string> components(pattern.components);
  return Resolver(cache, try_final).Search(root, components.front(), components.subspan(1));
}

}  // namespace nameseek
