// Least shooting: the set-up exists for the match; no machine runs until the
// shot states exist.
#include "cmn/ai/actions/shooting.h"

namespace {
bool setupExists = false;
}  // namespace

void SHOOT_CreateSetup() { setupExists = true; }

void SHOOT_FreeSetup() { setupExists = false; }

bool SHOOT_SetupExists() { return setupExists; }

void SHOT_RunMachines() {}
