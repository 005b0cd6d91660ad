#pragma once
// Who may take a loose puck: the stick blade's reach (or a hand's for a high
// puck), the net's shadow, the goalie's save note and the pickup chance; the
// pickup window of a pickup move; the walk of both teams' players each frame.

#include "cmn/ai/world/vector3.h"

class CAIObject;

// How far from a skater his pickup moves surely meet a passing puck (their
// stick contact lies 100-120 units from his body, beside him less): a chaser
// who sees the puck's path come nearer waits for it, else he steps into it.
inline constexpr float PUCK_PICKUP_REACH = 120.0f;
// Below this speed a chaser with the puck ahead waits for it or edges onto
// its path instead of running for its lead point.
inline constexpr float PUCK_SLOW_RECEIVER_SPEED = 30.0f;

// Points of a player's stick: the blade and its tip. Without a pose placed
// where he skates (a figure the animation does not drive yet) both are his
// position at the puck's rest height.
struct PuckStickPoints {
  CFVector3 blade;
  CFVector3 tip;
};
PuckStickPoints PUCK_StickPoints(const CAIObject* player);
// The puck's path this step passes within radius plus the puck's radius of the stick.
bool PUCK_StickReachTest(const CAIObject* player, float radius);

// Whether the player may take the loose puck now; mode 1 lets a hand catch a high puck.
bool PUCK_CanPickUp(CAIObject* player, int mode);
// PUCK_CanPickUp in mode 1, within the pickup window of a pickup move;
// a pick-off by the other team is reported (event 31 or 34).
bool PUCK_TryPickup(CAIObject* player);
// A goalie's pickup during live play: by stick only in front of his own net.
bool PUCK_TryPickupLive(CAIObject* player);
// The puck may be picked up: no faceoff or fight, not out of play, below the
// stick height and not faster than the settle allowance + 2 x the hardest pickup speed.
bool PUCK_IsSettled();
// Team 0 then team 1, each in its second sorted list's order: the first
// player who may play the puck and takes it ends the walk.
void PUCK_TryPickups();
// Forgets every player's pickup frame (match start and snapshot restore), or one player's (he took the puck).
void PUCK_ResetPickupFrames();
void PUCK_ResetPickupFrame(int handle);
