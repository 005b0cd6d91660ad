// Least fights: the object exists for the match, but no fight ever starts
// until the player actions exist.
#include "cmn/ai/fights/fight.h"

namespace {
bool exists = false;
}  // namespace

void FIGHT_Create() { exists = true; }

void FIGHT_Update() {}

void FIGHT_Reset() {}

void FIGHT_Free() { exists = false; }

bool FIGHT_Exists() { return exists; }

bool FIGHT_IsActive() { return false; }

bool FIGHT_GetFighters(int*, int*) { return false; }
