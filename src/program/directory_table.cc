#include "program/directory_table.h"

#include <algorithm>

namespace nameseek {
namespace {

bool IndexBelow(const std::pair<int64_t, std::string>& slot, int64_t index) {
  return slot.first < index;
}

}  // namespace

std::string& DirectoryTable::Slot(int64_t index) {
  if (slots_.empty() || slots_.back().first < index) {
    slots_.emplace_back(index, std::string());
    return slots_.back().second;
  }
  if (slots_.back().first == index) return slots_.back().second;
  auto at = std::lower_bound(slots_.begin(), slots_.end(), index, IndexBelow);
  if (at->first == index) return at->second;
  // A slot below the last one kept, never made: the walk asks for none,
  // but the table stays whole if it is asked; later slots go, as a walk
  // there would overwrite them.
  DropFrom(index);
  slots_.emplace_back(index, std::string());
  return slots_.back().second;
}

const std::string* DirectoryTable::Find(int64_t index) const {
  auto at = std::lower_bound(slots_.begin(), slots_.end(), index, IndexBelow);
  return at != slots_.end() && at->first == index ? &at->second : nullptr;
}

void DirectoryTable::DropFrom(int64_t index) {
  while (!slots_.empty() && slots_.back().first >= index) slots_.pop_back();
}

}  // namespace nameseek
