#pragma once
// The animation library's start for a match: skeletons, clocks and the
// animation banks of the players' bodies, faces and hands.

#include <string>

#include "anim/skeleton/player_skeleton.h"
#include "anim/skeleton/skeleton.h"

class CClock;

// Starts the animation library on the simulation clock and the interpolated clock.
void InitZYVAnim(CClock* simulationClock, CClock* interpolatedClock);
// Loads the player animation banks from the object file and its index file.
bool LoadPlayerBanks(const char* objectFile, const char* indexFile);
void InitBodyPartSkeletons(int flag);
void InitBodyAnimParts(int count);
bool LoadFacialExprBanks();
bool LoadHandAnimBanks();

// What the calls above were given, for the match and its tests.
struct AnimSetup {
  CClock* simulationClock;
  CClock* interpolatedClock;
  std::string playerBankFile;
  std::string playerIndexFile;
  int bodyPartSkeletonsFlag;
  int bodyAnimParts;
  bool facialBanksAsked;
  bool handBanksAsked;
};
const AnimSetup& ANIM_setup();
