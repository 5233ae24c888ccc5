// The line written to the output stream for every hit: the file's path,
// its attribute letters, its date, time and size.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "program/state.h"

namespace nameseek {

// The field mask of the size column.
inline constexpr std::string_view kHitSizeMask = "##,###,###";

// Writes the hit line of the file at `path` (a full path, C:\DOS\EDIT.COM)
// to the output stream: the path, `separator` (one blank in a drive's
// root, two elsewhere), the attribute letters of bits 0 to 5 that are set,
// a blank, the date and time columns with a blank after each, and the size
// through kHitSizeMask; then ends the line and adds one to the output row
// counter. The attributes are queried before anything is written; a file
// that can no longer be queried gets no letters.
void WriteHitLine(Program& program, std::string_view path, std::string_view separator);

// Finds the file at `path` once more with mask 20h, replacing `path` by
// the bare name found. When found, writes the date column, a blank, the
// time column and a blank to the output stream and sets `size` to the
// file's size; otherwise writes nothing and sets `size` to 0. A size
// beyond the range of `size` (no host file reaches it) is held at its top.
void DateTimeOut(Program& program, std::string& path, int64_t& size);

}  // namespace nameseek
