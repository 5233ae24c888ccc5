// What the walk will ask of the machine, told to it before the walk
// begins, so that a machine that reads ahead (the Linux host's read-ahead
// and its reader processes) reads what will be asked and nothing more.
#pragma once

#include <cstdint>
#include <string_view>

#include "machine/dos_interface.h"

namespace nameseek {

struct WalkHint {
  // The text the walk looks for, as the program has read it from its
  // command line: upper-cased, as the walk compares it with the paths. A
  // view for the call's time; a machine that keeps it keeps a copy.
  std::string_view search_text;
};

// True for an entry the walk's file test lists (neither hidden nor system,
// nor a directory or a volume label): the walk asks for the details (time,
// date, size) of such a file when its whole path holds the search text.
constexpr bool WalkListsFile(uint8_t attribute) {
  return (attribute & (kAttrHidden | kAttrSystem | kAttrVolume | kAttrDirectory)) == 0;
}

}  // namespace nameseek
