// The question put on the screen before the CD-ROM drive is searched.
#pragma once

#include <string>

#include "program/state.h"

namespace nameseek {

// Beeps, asks in yellow on black below the last output-stream row whether
// to search the CD-ROM drive `drive` (letter and colon), waits for a key,
// echoes it upper-cased and goes back to colours 7 on 0. True only for Y
// (or y).
bool AskCdromQuestion(Program& program, const std::string& drive);

}  // namespace nameseek
