#pragma once
// The world tables of the match's 47 objects, filled once by AI_InitObjects
// and never reordered: objects by handle, the skating objects 0-40, the
// players 0-39, the 36 skaters (team 0's 18, then team 1's), the four
// goalies, the referee, the crowd figure, the coaches by team, the nets and
// the puck.

#include "cmn/ai/world/ai_object.h"

constexpr int AI_WORLD_OBJECTS = 47;
constexpr int AI_WORLD_SKATERS = 36;
constexpr int AI_WORLD_GOALIES = 4;
constexpr int AI_WORLD_PLAYERS = 40;

// Builds every object; on a failed allocation frees what was built, reports
// and leaves no world (false).
bool AI_BuildWorld();
// Deletes every object and clears the tables.
void AI_FreeWorld();
bool AI_WorldExists();

// Null outside the tables or without a world.
CAIObject* AI_GetObject(int handle);
tPlayer* AI_GetPlayer(int handle);
tSkater* AI_GetSkater(int index);  // 0-35, list order
tGoalie* AI_GetGoalie(int index);  // 0-3
tReferee* AI_GetReferee();
tCrowdGuy* AI_GetCrowdGuy();
tCoach* AI_GetCoach(int team);
tNet* AI_GetNet(int index);  // 0 handle 44, 1 handle 45
tPuck* AI_GetPuck();

// The period-0 start: every object in handle order cleared, then bound.
void AI_ClearAndBindAll();
// After a snapshot restore: every object's Resync in handle order.
void AI_ResyncAll();
// Every loose helmet back on: the 36 skaters' helmet slots freed and -1,
// every scene figure's helmet drawn (each faceoff set-up).
void AI_PutHelmetsBack();
// Every object's blocks through the stream, in handle order.
bool AI_DumpAllStates(CDesyncChecker* stream);
// One line per object (handle, class, team, side) on the general channel.
void AI_PrintWorld();
