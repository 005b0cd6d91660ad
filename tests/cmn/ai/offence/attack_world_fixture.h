#pragma once
// The decisions' match world with the offensive coach at its match start:
// team 0 attacking with the clock running in the first period, no attack
// zone, no offside held, no coverage positions, equal scores and full
// strength with both goalies in.

#include "cmn/ai/offence/decision_world_fixture.h"
#include "cmn/ai/offence/offensive_coach.h"

class AttackWorld : public DecisionWorld {
 protected:
  void SetUp() override {
    DecisionWorld::SetUp();
    OFFCOACH_Reset();
    SKATER_SetAttackingTeam(0);
    CLOCK_SetStopped(false);
    g_AD.period = 0;
    g_PlayGlob.rules.offsideCandidate = 0;
    for (int team : {0, 1}) {
      Coach& coach = MATCH_GetCoach(team);
      coach.attackZone = 0;
      coach.zoneEntryFrames = 0;
      coach.score = 0;
      coach.skatersOnIce = 5;
      coach.goalieInNet = team == 0 ? 18 : 38;
      TeamOnIce& onIce = MATCH_GetOnIce(team);
      onIce.lists[0].head = onIce.lists[0].tail = -1;
      onIce.puckChaser = -1;
      onIce.flags = 0;
      for (int32_t& held : onIce.coverage) held = -1;
    }
    for (int handle = 0; handle < SKATER_PLAYERS; ++handle) {
      SKATER_GetRole(handle)->coveragePlace = ROLE_NONE;
      SKATER_GetRole(handle)->roleNodeId = 0;
    }
  }
  void TearDown() override {
    OFFCOACH_Reset();
    g_PlayGlob.rules.offsideCandidate = 0;
    CLOCK_SetStopped(true);
    DecisionWorld::TearDown();
  }
};
