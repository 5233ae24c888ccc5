// The keyboard through the BIOS (INT 16h): the keys waiting in its buffer,
// without the word of 0 that Ctrl+Break leaves there.
#pragma once

#include <string>

namespace nameseek::dos_host {

// True when a key waits; a Ctrl+Break word met on the way is dropped.
bool BiosKeyWaiting();
// The waiting key: its character, or 0 and the scan code for an extended
// key; empty when none waits.
std::string TakeBiosKey();
// Drops every waiting key.
void DiscardBiosKeys();

}  // namespace nameseek::dos_host
