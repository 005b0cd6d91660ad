#pragma once
// The animation library's start for a match: skeletons, clocks and the
// animation banks of the players' bodies, faces and hands.

#include <string>

#include "anim/banks/player_banks.h"
#include "anim/skeleton/player_skeleton.h"
#include "anim/skeleton/skeleton.h"

class CClock;

// Starts the animation library on the simulation clock and the interpolated clock.
void InitZYVAnim(CClock* simulationClock, CClock* interpolatedClock);
void InitBodyPartSkeletons(int flag);
void InitBodyAnimParts(int count);

// What the calls above were given, for the match and its tests.
struct AnimSetup {
  CClock* simulationClock;
  CClock* interpolatedClock;
  int bodyPartSkeletonsFlag;
  int bodyAnimParts;
};
const AnimSetup& ANIM_setup();
