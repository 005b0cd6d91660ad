// Least user-interface manager: set up for the match; no package is loaded yet.
#include "cmn/feng_support/ugiman.h"

namespace {
bool initialised = false;
}

void UGIMAN_Init() { initialised = true; }

bool UGIMAN_IsInitialised() { return initialised; }
