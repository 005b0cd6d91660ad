#pragma once
// The animation library's start and stop for a match: the library's pool,
// the player figures with their trajectories and request managers, the
// faces and hands, and the animation banks of the players' bodies, faces
// and hands.

#include "anim/banks/player_banks.h"
#include "anim/player/body_parts.h"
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
