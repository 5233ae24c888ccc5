#include "program/directory_table.h"

#include <algorithm>

#include "machine/program_end.h"

namespace nameseek {
namespace {

template <typename Slot>
bool IndexBelow(const Slot& slot, int64_t index) {
  return slot.index < index;
}

// Texts whose storage waits for the next slots, and the largest storage
// kept: a slot holds a name.
constexpr size_t kSpareTexts = 8;
constexpr size_t kLargestSpareText = 256;

}  // namespace

std::unique_ptr<std::string> DirectoryTable::NewText() {
  if (spare_texts_.empty()) return std::make_unique<std::string>();
  std::unique_ptr<std::string> text = std::move(spare_texts_.back());
  spare_texts_.pop_back();
  text->clear();
  return text;
}

void DirectoryTable::KeepForLater(std::unique_ptr<std::string> text) {
  if (text && text->capacity() <= kLargestSpareText && spare_texts_.size() < kSpareTexts) {
    spare_texts_.push_back(std::move(text));
  }
}

void DirectoryTable::PopBack() {
  KeepForLater(std::move(slots_.back().text));
  slots_.pop_back();
}

std::string& DirectoryTable::Slot(int64_t index) {
  if (slots_.empty() || slots_.back().index < index) {
    slots_.push_back(Kept{index, kText, NewText()});
    return *slots_.back().text;
  }
  auto at = slots_.back().index == index
                ? slots_.end() - 1
                : std::lower_bound(slots_.begin(), slots_.end(), index, IndexBelow<Kept>);
  if (at->index == index) {
    // A path slot asked for as a text: the walk asks for none, but it
    // becomes a text as an assignment would make it.
    if (at->path_end != kText) {
      at->path_end = kText;
      at->text = NewText();
    }
    return *at->text;
  }
  // A slot below the last one kept, never made: the walk asks for none,
  // but the table stays whole if it is asked; later slots go, as a walk
  // there would overwrite them.
  DropFrom(index);
  slots_.push_back(Kept{index, kText, NewText()});
  return *slots_.back().text;
}

std::optional<std::string_view> DirectoryTable::Find(int64_t index) const {
  auto at = std::lower_bound(slots_.begin(), slots_.end(), index, IndexBelow<Kept>);
  if (at == slots_.end() || at->index != index) return std::nullopt;
  if (at->path_end == kText) return std::string_view(*at->text);
  return std::string_view(path_).substr(0, at->path_end);
}

void DirectoryTable::DropFrom(int64_t index) {
  while (!slots_.empty() && slots_.back().index >= index) PopBack();
}

void DirectoryTable::Clear() {
  slots_.clear();
  path_.clear();
}

void DirectoryTable::EnterSubdirectory(int64_t index) {
  if (slots_.empty() || slots_.back().index != index || slots_.back().path_end != kText) {
    ProgramFault("a subdirectory is entered from the last slot, holding its name");
  }
  Kept& slot = slots_.back();
  path_.append(1, '\\').append(*slot.text);
  slot.path_end = path_.size();
  // The name now lies in the path.
  KeepForLater(std::move(slot.text));
}

}  // namespace nameseek
