// The walk's directory table: slot k + 1 holds the path of the k-th
// directory entered on a drive, and a directory being scanned puts each
// subdirectory's name, a single blank after its walk, or the empty string at
// the scan's end into the slot after the counter.
//
// Only the slots that the walk can still read are kept: the path of every
// directory on the current path and the slot each of them scans into. Those
// of directories already walked are never read again, so they are let go.
// The paths of the directories on the current path are each a prefix of
// the next one, so they are kept as one path, the deepest directory's, that
// grows as the walk goes down and is cut as it comes back: the table costs
// what the current path and one small slot per level cost, not the depth
// times the path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nameseek {

class DirectoryTable {
 public:
  // Slot `index` as a text slot, empty when it is new. Slots are made in
  // rising order as the walk's counter rises; a reference to a slot stays
  // valid until the slot is let go or becomes a path.
  std::string& Slot(int64_t index);
  // What slot `index` holds (a text, or a directory's path) when it is
  // kept; valid until the table next changes.
  std::optional<std::string_view> Find(int64_t index) const;
  // Lets slot `index` and every later one go. The current path keeps its
  // length: the walk cuts it as it comes back up (CutPathTo).
  void DropFrom(int64_t index);
  // Lets every slot go and empties the current path.
  void Clear();
  // How many slots are kept.
  size_t kept() const { return slots_.size(); }

  // The path of the directory being walked: the drive string, then for
  // each directory entered below it "\" and its name. Its prefixes are the
  // paths that the path slots hold.
  std::string& path() { return path_; }
  const std::string& path() const { return path_; }
  // Slot `index`, the last one kept and a text slot holding a name, becomes
  // the path of the subdirectory of that name: "\" and the name are added
  // to the current path, and the slot holds it all.
  void EnterSubdirectory(int64_t index);
  // Cuts the current path back to its first `length` bytes (the path of a
  // directory above), when the slots that held longer paths are let go.
  void CutPathTo(size_t length) { path_.resize(length); }

 private:
  struct Kept {
    int64_t index;
    // Where the slot's path ends in path_; kText for a text slot.
    size_t path_end;
    // A text slot's text; none for a path slot (most of the slots kept).
    std::unique_ptr<std::string> text;
  };
  static constexpr size_t kText = static_cast<size_t>(-1);

  // An empty text, its storage one let go before when there is one.
  std::unique_ptr<std::string> NewText();
  // Keeps a text's storage for NewText: the walk makes two texts for each
  // directory it enters and lets two go.
  void KeepForLater(std::unique_ptr<std::string> text);
  void PopBack();

  // In rising order of index. A deque keeps references across growth at
  // its end.
  std::deque<Kept> slots_;
  std::string path_;
  std::vector<std::unique_ptr<std::string>> spare_texts_;
};

}  // namespace nameseek
