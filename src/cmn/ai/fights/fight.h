#pragma once
// Fights between players: the fight object of the match and its frame step.

// Creates the match's fight object (no fight on).
void FIGHT_Create();
// The fight's frame step, each AI frame.
void FIGHT_Update();
// Ends any fight (the match end).
void FIGHT_Reset();
// Frees the fight object; nothing when it does not exist.
void FIGHT_Free();
bool FIGHT_Exists();
// True while a fight is in progress.
bool FIGHT_IsActive();
// True while the fight is in state 4 (both fighters set up).
bool FIGHT_IsEngaged();
class CAIObject;
// The match object of fighter 0 or 1; null without a fight (or for another index).
CAIObject* FIGHT_GetFighter(int which);
// The two fighters' handles; false, and nothing written, when no fight is on.
bool FIGHT_GetFighters(int* a, int* b);
