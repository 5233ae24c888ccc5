// The walk of one drive: every directory the find operations can see,
// depth first, each handed to the file test as it is entered.
#pragma once

#include <cstdint>
#include <string>

#include "program/state.h"

namespace nameseek {

// Walks the directory at `path`, upper-casing `path` in place first.
//
// The top-level call of a drive passes the current drive string itself
// (State::current_drive, "C:"): the root's files are tested first, with one
// blank as separator. Then every subdirectory that the scan "path\*.*" with
// mask 10h returns (hidden and system ones are not) is entered in scan
// order: `counter` goes up by one, the subdirectory's full path goes into
// directory table slot `counter`, its files are tested with two blanks as
// separator, and it is walked by a recursive call on that slot. Since every
// search ends the scan in progress, the scan is run again afterwards up to
// where it stood.
//
// The caller sets `counter` to 1 before a drive; afterwards it is 1 plus
// the number of directories entered. While a directory is scanned, slot
// `counter` + 1 holds the name returned last (a single blank after a
// subdirectory's walk; empty when the scan ended). The table keeps only the
// slots of the directories being walked, their paths as the one path of
// the deepest (see DirectoryTable): the walk's memory follows the length of
// the current path, not the depth times the path.
void WalkDir(Program& program, std::string& path, int64_t& counter, const std::string& search_text);

}  // namespace nameseek
