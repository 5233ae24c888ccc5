// The find operations: FindFirstName and FindNextName on the one scan state
// of the find operation's DTA, FileAttributes on a second DTA that leaves
// the open scan alone, and GetDTA.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "machine/far_ptr.h"
#include "machine/machine.h"

namespace nameseek {

class Finder {
 public:
  // Reserves the two DTAs and the pattern buffer in the machine's memory.
  explicit Finder(Machine& machine);

  // Starts a new scan (ending the one in progress). "*.*" is appended to a
  // pattern that ends in ":" or "\". The mask loses bits 01h and 20h, and
  // becomes 08h alone when 08h is still set. "." and ".." are passed over.
  // The name found, or the empty string when nothing matches or the find
  // fails for any reason.
  std::string FindFirstName(std::string_view pattern, uint8_t mask);
  // Continues the open scan; the empty string at its end.
  std::string FindNextName();
  // What `count` FindNextName calls would do, results discarded, without a
  // system call per name. False when the scan ended on the way.
  bool SkipNames(uint32_t count);
  // The attribute byte of the entry that `path` names, from a find with
  // mask 37h on the second DTA; nothing when the find fails.
  std::optional<uint8_t> FileAttributes(std::string_view path);
  // The address of the current DTA (function 2Fh: ES and BX).
  void GetDTA(uint16_t& segment, uint16_t& offset);

  Machine& machine() { return machine_; }

 private:
  Machine& machine_;
  FarPtr find_dta_;
  FarPtr attribute_dta_;
  FarPtr pattern_buffer_;
  uint8_t last_attribute_ = 0;
};

}  // namespace nameseek
