#pragma once
// What the match world hands the rest of the AI each frame: the rink-line
// rules' view of the puck and the players, and the players' proximity masks.

#include <cstdint>

struct Skater;

// The players' off-ice bytes follow their records' presence (2: in position
// on the ice); then the rules' world takes the puck's position and speed,
// every player's place, heading and on-ice flag, the carrier (the previous
// one kept when it changes) and the goalies in net. Nothing without a world.
void AI_FeedRulesWorld();

// Two masks of the ground octants, seen from the player in his attacking
// frame (the team at side 0 sees the rink turned), in which the team's
// skaters on the ice stand (goalies left out): within the near radius
// (three-dimensional distance), and between the near and the far radius,
// where an opponent is left out when he lies in the player's octants 3-5
// and the player in his octants 3-5.
void AI_NearbyOpponentOctants(const Skater* player, int team, uint8_t* nearMask, float nearRadius, uint8_t* farMask,
                              float farRadius);
// Every on-ice player's inner and outer masks of the opposing skaters:
// radii 15 and 30 feet for goalies, 10 and 22 for skaters (tuning 400-403).
void AI_UpdateProximityMasks();
