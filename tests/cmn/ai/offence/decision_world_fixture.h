#pragma once
// A match world for the carrier's decisions: the shooting set up, every
// player's ratings at 75, nobody on the ice until a test puts him there, and
// the teams' puck-distance lists in the order a test gives.

#include <initializer_list>

#include "cmn/ai/coach.h"
#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/puck/puck.h"
#include "cmn/ai/shots/shot_world_fixture.h"
#include "cmn/ai/teams/team_on_ice.h"

class DecisionWorld : public ShotWorld {
 protected:
  void SetUp() override {
    ShotWorld::SetUp();
    CPuckReceive::Reset();
    // Ten minutes left: the clock adds nothing to the scores.
    CLOCK_SetSeconds(600);
    for (int handle = 0; handle < SKATER_PLAYERS; ++handle) {
      Skater* record = SKATER_Get(handle);
      for (uint8_t& r : record->ratings) r = 75;
      record->presence = 0;
      record->role->innerMask = record->role->outerMask = 0;
      record->role->zoneFlags = 0;
    }
    for (int team : {0, 1}) {
      MATCH_GetOnIce(team).lists[1].head = -1;
      MATCH_GetOnIce(team).goalieAway = 0;
      MATCH_GetCoach(team).rushDefenders = MATCH_GetCoach(team).rushAttackers = 0;
    }
  }
  void TearDown() override {
    for (int team : {0, 1}) MATCH_GetOnIce(team).lists[1].head = -1;
    CPuckReceive::Reset();
    ShotWorld::TearDown();
  }
  // The player stands on the ice in his attacking frame at (x, along).
  static void OnIce(int handle, float x, float along) {
    SKATER_Get(handle)->presence = 2;
    Object(handle).fields.active = 1;
    PlaceInAttack(handle, x, along);
  }
  // The player stands on the ice at (x, along) of another player's attacking frame.
  static void OnIceInFrameOf(int handle, int frameOf, float x, float along) {
    SKATER_Get(handle)->presence = 2;
    Object(handle).fields.active = 1;
    PlaceInFrameOf(handle, frameOf, x, along);
  }
  static void PlaceInFrameOf(int handle, int frameOf, float x, float along) {
    const float sign = AI_GetAttackedNet(&Object(frameOf))->Position().z < 0.0f ? -1.0f : 1.0f;
    Place(handle, sign * x, sign * along);
  }
  // The team's puck-distance list, in this order.
  static void List(int team, std::initializer_list<int> handles) {
    int previous = -1;
    for (int handle : handles) {
      if (previous < 0)
        MATCH_GetOnIce(team).lists[1].head = handle;
      else
        SKATER_Get(previous)->sortLinks[1].next = handle;
      previous = handle;
    }
    if (previous >= 0) SKATER_Get(previous)->sortLinks[1].next = -1;
  }
  static RoleRecord& Role(int handle) { return *SKATER_GetRole(handle); }
};
