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
  // The team's along-ordered list, rearmost first.
  static void RearList(int team, std::initializer_list<int> handles) {
    SortedPlayerList& list = MATCH_GetOnIce(team).lists[0];
    list.head = list.tail = -1;
    for (int handle : handles) {
      SortLink& link = SKATER_Get(handle)->sortLinks[0];
      link.previous = list.tail;
      link.next = -1;
      if (list.tail >= 0) SKATER_Get(list.tail)->sortLinks[0].next = handle;
      if (list.head < 0) list.head = handle;
      list.tail = handle;
    }
  }
  void TearDown() override {
    OFFCOACH_Reset();
    g_PlayGlob.rules.offsideCandidate = 0;
    CLOCK_SetStopped(true);
    DecisionWorld::TearDown();
  }
};
