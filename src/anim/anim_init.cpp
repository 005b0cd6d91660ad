// Least animation start: keeps what it is given; no bank or part is loaded
// or built yet (the data set holds no animation data), so the bank
// loads answer false.
#include "anim/anim_init.h"

namespace {
AnimSetup setup = {};
}  // namespace

void InitZYVAnim(CClock* simulationClock, CClock* interpolatedClock) {
  setup.simulationClock = simulationClock;
  setup.interpolatedClock = interpolatedClock;
}

bool LoadPlayerBanks(const char* objectFile, const char* indexFile) {
  setup.playerBankFile = objectFile ? objectFile : "";
  setup.playerIndexFile = indexFile ? indexFile : "";
  return false;
}

void InitBodyPartSkeletons(int flag) { setup.bodyPartSkeletonsFlag = flag; }

void InitBodyAnimParts(int count) { setup.bodyAnimParts = count; }

bool LoadFacialExprBanks() {
  setup.facialBanksAsked = true;
  return false;
}

bool LoadHandAnimBanks() {
  setup.handBanksAsked = true;
  return false;
}

const AnimSetup& ANIM_setup() { return setup; }
