#pragma once
// The loose puck against the players: whose body or stick its path struck
// this frame, the goalie's save, a carrier losing control to a bump, and the
// bounce, controlled deflection or catch off a player.

class CAIObject;
class CCollisionGroup;
class tPuck;

// A skater's pool group or a goalie's body; none when he has none.
CCollisionGroup* PUCK_PlayerGroup(CAIObject* player);

// Part kinds of a player's collision group that catch the puck; every other
// part deflects it.
bool PUCK_IsCatchingPart(int kind);
// For the 40 players (team 0 first): the touched byte cleared, then each one
// on the ice within 480 of the puck whose group the puck's path struck is hit.
void PUCK_CollidePlayerBodies();
// The puck struck the player's group: a goalie saves it (unless he touched it
// last and his countdown runs); anyone else takes a carrier's control or turns
// the loose puck. The body's contacts are cleared in every case.
void PUCK_HitPlayer(CAIObject* player);
// One contact step off the player's group: a plain bounce, a controlled
// deflection toward the goal he attacks, or a catch.
void PUCK_DeflectOffPlayer(CAIObject* player, tPuck* puck);
