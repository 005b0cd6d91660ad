// Least fights: the object exists for the match and the fight state byte of
// the match state is read and cleared here, but nothing starts a fight until
// the player actions exist.
#include "cmn/ai/fights/fight.h"

#include "cmn/ai/state/match_state.h"

namespace {
constexpr uint8_t kEngagedState = 4;
bool exists = false;
}  // namespace

void FIGHT_Create() { exists = true; }

void FIGHT_Update() {}

void FIGHT_Reset() { g_PlayGlob.fight[0] = 0; }

void FIGHT_Free() { exists = false; }

bool FIGHT_Exists() { return exists; }

bool FIGHT_IsActive() { return g_PlayGlob.fight[0] != 0; }

bool FIGHT_GetFighters(int*, int*) { return false; }

bool FIGHT_IsEngaged() { return g_PlayGlob.fight[0] == kEngagedState; }

CAIObject* FIGHT_GetFighter(int) { return nullptr; }
