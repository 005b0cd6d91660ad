#pragma once
// The animation library's start and stop for a match: the library's pool,
// the player figures with their trajectories and request managers, the
// faces and hands, and the animation banks of the players' bodies, faces
// and hands.

#include "anim/banks/player_banks.h"
#include "anim/player/body_parts.h"
#include "anim/player/player_part.h"
#include "anim/player/player_request.h"
#include "anim/skeleton/player_skeleton.h"
#include "anim/skeleton/skeleton.h"

class CClock;

// Starts the animation library and makes the player figures over the player
// skeleton, with managers A and B on the simulation and interpolated clocks.
void InitZYVAnim(CClock* simulationClock, CClock* interpolatedClock);
// Releases the figures, requests, faces and hands that the start steps made,
// the faces and hands first. The banks are unloaded afterwards, and the
// library's pool (ANIM_HeapShutdown) goes after them.
void ANIM_ShutdownMatch();

// The load screen's names for the match's part list (the global one, count
// figures over the skeleton) and its release.
inline CPlayerAnimPartList* ANIM_CreatePartSet(CSkeleton* skeleton, int count) {
  return ANIM_CreatePlayerPartList(skeleton, count);
}
inline void ANIM_DestroyPartSet() { ANIM_DestroyPlayerPartList(); }
// The load screen's two request managers over the part list, each with its
// pool of 120 items: identifier 47 is manager A (47 requests), 65 manager B
// (65 requests); the same identifier again replaces its manager. Null, with a
// debug print, for another identifier or no part list.
CPlayerAnimRequestManager* ANIM_CreateLoadPlayers(int identifier, CAnimPartList* list, CClock* simulationClock,
                                                  CClock* interpolatedClock);
// Both managers, B first.
void ANIM_DestroyLoadPlayers();
