// The walk's directory table: slot k + 1 holds the path of the k-th
// directory entered on a drive, and a directory being scanned puts each
// subdirectory's name, a single blank after its walk, or the empty string at
// the scan's end into the slot after the counter.
//
// Only the slots that the walk can still read are kept: the path of every
// directory on the current path and the slot each of them scans into. Those
// of directories already walked are never read again, so they are let go
// and the table's size follows the depth of the walk, not the number of
// directories on the drive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>

namespace nameseek {

class DirectoryTable {
 public:
  // Slot `index`, empty when it is new. Slots are made in rising order as
  // the walk's counter rises; a reference to a slot stays valid until the
  // slot is let go.
  std::string& Slot(int64_t index);
  // The slot when it is kept, else null.
  const std::string* Find(int64_t index) const;
  // Lets slot `index` and every later one go.
  void DropFrom(int64_t index);
  void Clear() { slots_.clear(); }
  // How many slots are kept.
  size_t kept() const { return slots_.size(); }

 private:
  // In rising order of index. A deque keeps references across growth at
  // its end.
  std::deque<std::pair<int64_t, std::string>> slots_;
};

}  // namespace nameseek
