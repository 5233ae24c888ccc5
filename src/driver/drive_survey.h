// The drive survey: one size line for every drive C: to Z: that answers
// (each flagged in the drive table for the run), or for the named drive
// alone.
#pragma once

#include <cstdint>

#include "console/screen.h"
#include "program/state.h"

namespace nameseek {

// The size line of drive `drive`: the total bytes in 13 characters, " total
// bytes on drive ", the letter and ":", four blanks, the free bytes in 13
// characters and " bytes available" (70 characters while both counts fit
// their fields), written piece by piece, then the line ended.
void WriteSizeLine(Screen& screen, int64_t total_bytes, int drive, int64_t free_bytes);

// Surveys every drive C: to Z: when no drive letter is named, else the
// named drive; a named drive that cannot be accessed, or a letter that is
// not A to Z, ends the program with "Error accessing drive " on the screen.
void SurveyDrives(Program& program);

}  // namespace nameseek
