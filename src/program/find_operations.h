// The program's find operations, through which the walk, the file test and
// the hit line learn what a directory holds: FindFirstName and FindNextName
// on the one scan state of the find operation's DTA, FileAttributes on a
// second DTA that leaves the open scan alone, and GetDTA. They call DOS;
// the machine answers with its find services (machine/find_services.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "machine/dta.h"
#include "machine/far_ptr.h"
#include "machine/machine.h"
#include "machine/regs.h"

namespace nameseek {

// The mask a find is made with: bits 01h and 20h removed, and 08h alone
// (volume labels only) when 08h is still set.
uint8_t ReduceFindMask(uint8_t mask);

class FindOperations {
 public:
  // The room for a pattern at first, its closing NUL counted; a longer
  // pattern gets a larger buffer, as long as the machine's memory holds one
  // (a pattern that does not fit finds nothing).
  static constexpr size_t kFirstPatternBytes = 1024;

  // Reserves the two DTAs and the pattern buffer in the machine's memory.
  explicit FindOperations(Machine& machine);

  // Starts a new scan (ending the one in progress). "*.*" is appended to a
  // pattern that ends in ":" or "\". The mask loses bits 01h and 20h, and
  // becomes 08h alone when 08h is still set. "." and ".." are passed over.
  // The name found, or the empty string when nothing matches or the find
  // fails for any reason.
  std::string FindFirstName(std::string_view pattern, uint8_t mask);
  // Continues the open scan; the empty string at its end.
  std::string FindNextName();
  // As FindFirstName and FindNextName, the name held by the finder (in its
  // DTA) until its next find, so that a scan costs no allocation per name.
  // FindFirstNameInDirectoryView is the scan of every name in `directory`:
  // the pattern `directory` followed by "\*.*", without that pattern being
  // built.
  std::string_view FindFirstNameView(std::string_view pattern, uint8_t mask);
  std::string_view FindFirstNameInDirectoryView(std::string_view directory, uint8_t mask);
  std::string_view FindNextNameView();
  // As FindFirstNameView, for the path of one entry: when its final name
  // holds "*" or "?" (a host name may) and the find returns others of the
  // directory first, the scan goes on to the entry of that very name. The
  // name found, or the empty string.
  std::string_view FindEntryView(std::string_view path, uint8_t mask);
  // What `count` FindNextName calls would do, results discarded, without a
  // system call per name. False when the scan ended on the way.
  bool SkipNames(uint32_t count);
  // The attribute byte of the entry that `path` names, from a find with
  // mask 37h on the second DTA (on to the entry of that very name, as
  // FindEntryView goes); nothing when the find fails. The find
  // operation's DTA and its open scan are not touched; the current DTA is
  // the query's own afterwards (the find operations select theirs again).
  std::optional<uint8_t> FileAttributes(std::string_view path);
  // The address of the current DTA (function 2Fh: ES and BX).
  void GetDTA(uint16_t& segment, uint16_t& offset);

  Machine& machine() { return machine_; }

 private:
  // Function 1Ah: `dta` becomes the current DTA.
  void SelectDta(FarPtr dta);
  // Puts `pattern`, `suffix` and a NUL into the pattern buffer, grown as
  // needed; false when they do not fit in the machine's memory or the
  // pattern holds a NUL of its own.
  bool PutPattern(std::string_view pattern, std::string_view suffix = {});
  // Function 4Eh on the pattern buffer, or 4Fh; true when an entry was found.
  bool CallFindFirst(uint8_t reduced_mask);
  bool CallFindNext();
  // Function 4Eh for a scan of the find operations.
  bool CallScanFindFirst(uint8_t reduced_mask);
  // True when the entry the scan returned last is a volume label.
  bool ReturnedVolume();
  // After a find: the entry in the find DTA, "." and ".." passed over with
  // further finds; its name (empty at the end), in the DTA.
  std::string_view TakeEntry(bool found);
  uint8_t ReadAttribute(FarPtr dta);
  // The name in the name field of the DTA at `dta`, where it lies.
  std::string_view ReadName(FarPtr dta);

  Machine& machine_;
  FarPtr find_dta_;
  FarPtr attribute_dta_;
  FarPtr pattern_buffer_;
  size_t pattern_buffer_bytes_;
  // The open scan is for volume labels (mask 08h): the only kind that can
  // return one. Whether the entry it returned last was one.
  bool volume_scan_ = false;
  bool returned_volume_ = false;
  // False once the scan has ended (or none was started): a find next then
  // finds nothing without asking DOS.
  bool scan_open_ = false;
  // The REG block of the find operations, apart from the console's.
  Regs regs_;
  // The pattern as it goes into the pattern buffer, with its NUL.
  std::string pattern_bytes_;
};

}  // namespace nameseek
