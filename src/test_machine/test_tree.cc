/*
 * Keeps one tree of entries per drive and answers lookups, changes and directory reads on it.
 * Scripting calls name entries by paths joined with "\", which Find resolves even where a name
 * itself holds "\"; the directory reads use "/" paths, which FindHost walks one name at a time.
 * Each directory owns its children in the order added and also maps names to raw pointers at them,
 * so a change to one must be carried into the other.
 */
#include "test_machine/test_tree.h"

#include <span>
#include <stdexcept>

#include "machine/dta.h"

namespace nameseek {
namespace {

// An empty path gives no parts, which Find takes as the root.
std::vector<std::string> Split(std::string_view path, char separator) {
  std::vector<std::string> parts;
  if (path.empty()) return parts;
  while (true) {
    const size_t cut = path.find(separator);
    parts.emplace_back(path.substr(0, cut));
    if (cut == std::string_view::npos) return parts;
    path.remove_prefix(cut + 1);
  }
}

TestEntry* ChildNamed(TestEntry& dir, std::string_view name) {
  auto it = dir.first_of_name.find(std::string(name));
  return it == dir.first_of_name.end() ? nullptr : it->second;
}

void IndexChildren(TestEntry& dir) {
  dir.first_of_name.clear();
  // emplace leaves an existing key alone, so among children of the same name the earliest stays
  // the one found.
  for (auto& child : dir.children) dir.first_of_name.emplace(child->name, child.get());
}

// Follows `first` and then `rest` from `dir`; a part that names nothing is
// joined by "\" with the next (`first` may be such a joined name).
TestEntry* Follow(TestEntry& dir, std::string_view first, std::span<const std::string> rest) {
  TestEntry* child = ChildNamed(dir, first);
  if (rest.empty()) return child;
  if (child) {
    if (TestEntry* found = Follow(*child, rest.front(), rest.subspan(1))) return found;
  }
  // Reached when `first` names nothing or its subtree lacks the rest. For "D1\X", X inside D1 is
  // tried first, then a single entry named "D1\X".
  std::string joined(first);
  joined += '\\';
  joined += rest.front();
  return Follow(dir, joined, rest.subspan(1));
}

bool IsDirectory(const TestEntry& e) { return (e.attribute & kAttrDirectory) != 0; }

}  // namespace

TestEntry& TestTree::Root(int drive) {
  auto& root = roots_[drive];
  if (!root) {
    root = std::make_unique<TestEntry>();
    root->attribute = kAttrDirectory;
  }
  return *root;
}

TestEntry* TestTree::Find(int drive, std::string_view path) {
  auto it = roots_.find(drive);
  if (it == roots_.end()) return nullptr;
  const std::vector<std::string> parts = Split(path, '\\');
  if (parts.empty()) return it->second.get();
  return Follow(*it->second, parts.front(), std::span(parts).subspan(1));
}

TestEntry* TestTree::FindHost(int drive, std::string_view host_path) {
  auto it = roots_.find(drive);
  if (it == roots_.end()) return nullptr;
  TestEntry* at = it->second.get();
  while (at && !host_path.empty()) {
    const size_t cut = host_path.find('/');
    at = ChildNamed(*at, host_path.substr(0, cut));
    // For the last name `cut` is npos, and npos + 1 would wrap to 0, leaving the path unshortened
    // and the loop going on.
    host_path.remove_prefix(cut == std::string_view::npos ? host_path.size() : cut + 1);
  }
  return at;
}

void TestTree::Add(int drive, std::string_view dir, std::unique_ptr<TestEntry> entry) {
  // Find gives null for a drive without a tree, so the root is made first.
  Root(drive);
  TestEntry* parent = Find(drive, dir);
  if (!parent || !IsDirectory(*parent)) {
    throw std::invalid_argument("test tree: no directory \"" + std::string(dir) + "\"");
  }
  // The name and pointer are taken before the move below empties `entry`.
  parent->first_of_name.emplace(entry->name, entry.get());
  parent->children.push_back(std::move(entry));
}

bool TestTree::Remove(int drive, std::string_view path) {
  const size_t cut = path.rfind('\\');
  const std::string_view dir = cut == std::string_view::npos ? "" : path.substr(0, cut);
  TestEntry* parent = Find(drive, dir);
  TestEntry* target = Find(drive, path);
  // An empty path makes both the root, which cannot be removed.
  if (!parent || !target || parent == target) return false;
  std::erase_if(parent->children, [&](const auto& child) { return child.get() == target; });
  // The index may still point at the destroyed entry; rebuilding also lets a later child of the
  // same name be found.
  IndexChildren(*parent);
  return true;
}

bool TestTree::ReadDirectory(int drive, std::string_view dir, DirectoryListing& out) {
  TestEntry* at = FindHost(drive, dir);
  if (!at || !IsDirectory(*at) || at->unreadable) return false;
  on_read_();
  for (const auto& child : at->children) {
    std::optional<EntryDetails> details;
    if (!details_on_request_) details = child->details;
    out.Add(child->name, child->name, AttributeWithout(child->attribute, kAttrReadOnly), details);
  }
  // As every host's listing does.
  out.MakeDosNamesDistinct();
  return true;
}

std::optional<EntryDetails> TestTree::ReadDetails(int drive, std::string_view dir,
                                                  std::string_view host_name, uint8_t& attribute) {
  // Counted before the lookup, so requests for missing entries count too.
  ++detail_reads_;
  TestEntry* at = FindHost(drive, dir);
  TestEntry* entry = at ? ChildNamed(*at, host_name) : nullptr;
  if (!entry) return std::nullopt;
  attribute = AttributeWithout(entry->attribute, kAttrReadOnly);
  return entry->details;
}

}  // namespace nameseek
