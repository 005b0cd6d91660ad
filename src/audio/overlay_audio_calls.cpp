#include "audio/overlay_audio_calls.h"

// Least: no colour line is asked for until the commentary helpers take it.
bool AUDIO_ColourRequest(int, int) { return false; }
