// One directory's file list: the names of its ordinary files in the order
// the find returned them, one after another in a single buffer that keeps
// its storage from directory to directory. The path of each slot is the
// directory, "\" and the name; it is put together only when it is wanted.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace nameseek {

class FileList {
 public:
  // Empties the list; its storage stays for the next directory.
  void Clear() {
    names_.clear();
    ends_.clear();
  }
  // Adds a slot holding `name`.
  void Add(std::string_view name) {
    names_.append(name);
    ends_.push_back(names_.size());
  }
  // How many slots are filled: slots 1 to size().
  size_t size() const { return ends_.size(); }
  // The name in slot `slot` (1 to size()).
  std::string_view Name(size_t slot) const {
    return std::string_view(names_).substr(Begin(slot), End(slot) - Begin(slot));
  }
  // Every name, one after another in slot order: the name of slot `slot`
  // lies at [Begin(slot), End(slot)).
  std::string_view AllNames() const { return names_; }
  size_t Begin(size_t slot) const { return slot > 1 ? ends_[slot - 2] : 0; }
  size_t End(size_t slot) const { return ends_[slot - 1]; }
  // The path of slot `slot` in `directory`: valid until the next call.
  const std::string& PathOf(std::string_view directory, size_t slot) {
    path_.assign(directory).append(1, '\\').append(Name(slot));
    return path_;
  }

 private:
  std::string names_;
  std::vector<size_t> ends_;
  std::string path_;
};

}  // namespace nameseek
