#pragma once
// The user's skip request the director checks each AI frame: a connected
// controller holding its skip button asks to skip a replay or a scripted
// scene, unless the controller locks keep that controller out or its team
// may not skip.

#include <cstdint>

constexpr uint32_t USER_SKIP_BUTTON = 0x2;

// Per AI frame: the skip state follows the current input frame's controllers.
void USER_CheckSkipRequest();
// The skip state: 0 none, 1 requested, 2 held (a request never lowers it).
void USER_SetSkipRequest();
void USER_ClearSkipRequest();
int USER_GetSkipState();
void USER_SetSkipState(int state);
// The team (0 or 1) whose controllers may not skip; -1 for none.
int USER_GetNoSkipTeam();
void USER_SetNoSkipTeam(int team);
// The two controller-lock words and the user team they leave skipping to:
// while either word is set, only slots of the user team (slot / 6) may skip.
void USER_SetControllerLocks(int32_t first, int32_t second, int userTeam);
