#pragma once
// What the zone strategies read of the match for one team: the rink lines,
// the manpower, the key player's depth and x, whether a shot is under way,
// the carrier forecast and the coverage positions. Shared by the team update
// and the node handlers.

#include "cmn/ai/world/vector3.h"

class Coach;
class CAIObject;
struct RoleRecord;
struct Skater;

constexpr float STRAT_GOAL_LINE = 4176.0f;
constexpr float STRAT_BLUE_LINE = 1316.0f;
// Seconds ahead of the carrier forecast.
constexpr float STRAT_FORECAST_TIME = 4.0f;

// The team's skaters allowed exceed the opponent's.
bool STRAT_IsPowerPlay(const Coach& team);
// The key player's shot machine is not ready, or a shot is in flight.
bool STRAT_ShotUnderWay();
// The key player's depth toward the attacked net of the team and his world
// x; false (both 0) when there is no key player.
bool STRAT_KeyDepth(const Coach& team, float* along, float* x);
// The position record of the player at coverage position k, null when empty.
RoleRecord* STRAT_PositionRecord(const Coach& team, int position);
// The player's side flag: 1 attacks toward +z, 0 toward -z.
int STRAT_SideOf(const CAIObject& player);
// The puck owner's AI object, null while the puck is loose.
CAIObject* STRAT_PuckOwner();
