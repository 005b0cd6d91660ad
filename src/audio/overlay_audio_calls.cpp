#include "audio/overlay_audio_calls.h"

// Least: the status cue plays nothing until the situation cues take it.
void AUDIO_GoalsCue(int, int, int) {}

// Least: no colour line is asked for until the commentary helpers take it.
bool AUDIO_ColourRequest(int, int) { return false; }
