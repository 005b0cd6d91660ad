#pragma once
// The platform tick (120 a second) as the game audio reads it: the limiter,
// the crowd's timers and the master fade. Tests put a clock of their own in.

#include <cstdint>

uint32_t AUDIO_Ticks();
// The clock AUDIO_Ticks reads; null puts the platform tick back.
void AUDIO_SetTickSource(uint32_t (*source)());

// The audio print channel ("audio"): handled events, crowd sends, cue
// selections, stream starts and fades, each with the output frame of the mixer.
constexpr int PRINT_AUDIO = 23;
void AUDIO_NamePrintChannel();
// The output frame the next mixed sound lands on (the WAV sink's frame 0 is
// its first sample), counted without the mixer's 300-s restart; it wraps
// only after 2^32 frames (27 hours at 44,100 Hz).
uint32_t AUDIO_OutputFrame();
