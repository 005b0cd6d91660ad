#pragma once
// The gameplay's random generator: one 32-bit state seeded once per match
// from the set-up's seed word, so that every peer draws the same sequence.

#include <cstdint>

// The generator's state: the word of the match state record that is saved,
// restored and compared with it.
extern uint32_t& g_AIRandomState;

// A value in [0, n) for 0 < n <= 32767; the source file and line are not used.
int32_t AI_Random(int32_t n, const char* sourceFile = nullptr, int line = 0);
