#pragma once
// The carried puck: it follows the carrier's stick (the referee's sits on the
// faceoff spot), and a goalie's stick near a carrier of the other team takes it.

class CAIObject;
class tPuck;

// Frames between carried-puck positions may move it at most this far.
constexpr float PUCK_MAX_CARRIED_SPEED = 192.0f;
// Without a pose placed where the carrier skates, the puck rides this far
// ahead of him along his facing.
constexpr float PUCK_CARRY_AHEAD = 48.0f;

void PUCK_FollowCarrier(tPuck* puck);
// While a skater carries the puck: each team's players within the sweep
// reach, in their second sorted list's order, meet it with a widened body.
void PUCK_GoalieSweep();
// The path from the carrier to the puck against the goalie's group: a goalie
// of the other team takes the puck on contact.
void PUCK_GoalieStickContact(CAIObject* carrier, CAIObject* goalie);
