// The beep's tone on the PC speaker, sounded in the background: the timer's
// channel 2 gives the speaker its pitch, and the timer interrupt (the
// handler in real_mode.S, its rate raised for the tone) switches it off.
#pragma once

namespace nameseek::dos_host {

// Starts a tone of about 800 Hz for about 0.25 s.
void StartSpeakerTone();
// True while the tone sounds.
bool SpeakerToneSounding();
// Silences a tone still sounding and gives the timer its normal rate.
void StopSpeakerTone();

}  // namespace nameseek::dos_host
