// Least animation start: keeps what it is given; no part is built yet.
#include "anim/anim_init.h"

namespace {
AnimSetup setup = {};
}  // namespace

void InitZYVAnim(CClock* simulationClock, CClock* interpolatedClock) {
  setup.simulationClock = simulationClock;
  setup.interpolatedClock = interpolatedClock;
}

void InitBodyPartSkeletons(int flag) { setup.bodyPartSkeletonsFlag = flag; }

void InitBodyAnimParts(int count) { setup.bodyAnimParts = count; }

const AnimSetup& ANIM_setup() { return setup; }
