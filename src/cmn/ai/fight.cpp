// Least fights: no fight ever starts until the player actions exist.
#include "cmn/ai/fight.h"

bool FIGHT_IsActive() { return false; }
