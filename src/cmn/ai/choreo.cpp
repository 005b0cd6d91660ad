// Least choreography: set up for the match; no two-player move exists yet.
#include "cmn/ai/choreo.h"

namespace {
bool initialised = false;
}

void CHOREO_initialize() { initialised = true; }

bool CHOREO_isinitialized() { return initialised; }
