// Entry matching, the file test of one directory: its ordinary files
// listed, an alert on the screen for every path that holds a control
// character 1 to 9, and a hit line for every path that contains the search
// text.
#pragma once

#include <string>
#include <string_view>

#include "program/state.h"

namespace nameseek {

// Separators between a hit's path and its attribute letters.
inline constexpr std::string_view kRootSeparator = " ";
inline constexpr std::string_view kSubdirectorySeparator = "  ";

// True when `path` holds a character with a code from 1 to 9.
bool HoldsControlCharacter(std::string_view path);

// The file test: lists the ordinary files of `directory` (C: for a drive's root, or a full
// path such as C:\DOS) into the file list as full paths, in the order the
// find returns them; the list is complete before any of them is tested.
// Then, for each path in turn: an alert (beep, screen line end, the path,
// screen line end; nothing to the output stream) when it holds a control
// character 1 to 9, and the hit line with `separator` when `search_text`
// occurs anywhere in it, byte for byte.
void MatchEntries(Program& program, const std::string& directory, std::string_view separator,
                  std::string_view search_text);

}  // namespace nameseek
