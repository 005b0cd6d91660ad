#pragma once
// A match world for the goalie's saves: goalie 18 in front of the net at +z
// (facing -z), goalie 38 in front of the net at -z, play live, nobody
// carrying the puck, the shot-rating curves made and no shot in flight.

#include <gtest/gtest.h>

#include "../motion_fixture.h"
#include "cmn/ai/ai_random.h"
#include "cmn/ai/goalie/goalie_save.h"
#include "cmn/ai/goalie/goalie_shot.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/prediction/puck_predictor.h"
#include "cmn/ai/shots/shot_records.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/ai/teams/team_on_ice.h"
#include "cmn/ai/trajectory/curves.h"
#include "cmn/ai/world/ai_world.h"

class SaveWorld : public MotionWorld {
 protected:
  static constexpr float kGoal = 4176.0f;
  static constexpr float kPi = 3.14159265f;

  void SetUp() override {
    MotionWorld::SetUp();
    g_AD.whistle = 0;
    g_PlayGlob.rules.pendingWhistle = 0;
    SKATER_ReleasePuck();
    SHOT_Clear();
    SHOT_Record() = ShotRecord{};
    SHOTCURVES_Create();
    g_AIRandomState = 12345;
    for (int handle : {18, 38}) {
      Place(handle, 0.0f, NetSide(handle) * (kGoal - 48.0f), NetSide(handle) > 0 ? kPi : 0.0f);
      G(handle).goalie = GoalieFields{};
      G(handle).ai = SGoalieAI{};
      SetHandedness(handle, 0);
      GOALIESAVE_BuildPlanes(&G(handle));
    }
    PlacePuck(0.0f, 2000.0f);
  }
  void TearDown() override {
    for (int handle : {18, 38}) SetHandedness(handle, 0);
    for (int team = 0; team < 2; ++team) {
      TeamOnIce& onIce = MATCH_GetOnIce(team);
      onIce.lists[0].head = onIce.lists[0].tail = onIce.lists[1].head = onIce.lists[1].tail = -1;
      onIce.slots[ONICE_GOALIE_SLOT] = -1;
    }
    SHOTCURVES_Destroy();
    SHOT_Clear();
    SKATER_ReleasePuck();
    MotionWorld::TearDown();
  }
  static float NetSide(int handle) { return handle == 18 ? 1.0f : -1.0f; }
  static tGoalie& G(int handle) { return *static_cast<tGoalie*>(AI_GetObject(handle)); }
  static void SetHandedness(int handle, int value) {
    uint32_t& flags = g_GameSetup.data.teams[handle / 20 % 2].players[handle % 20].flags;
    flags = value ? flags | (1u << 30) : flags & ~(1u << 30);
  }
  // The puck at (x, y, z) moving with the velocity.
  static void PlacePuck(float x, float z, float y = 0.0f, CFVector3 v = {0, 0, 0}) {
    CAIObject* puck = AI_GetPuck();
    puck->SetPosition({x, y, z});
    if (CAITrajectory* t = AITRAJ_Get(puck->Handle())) {
      t->InitPosition(x, y, z);
      t->SetVelocity(v);
    }
    if (CPuckPredictor* predictor = PUCKPRED_Get()) predictor->Update({x, y, z}, v, 60.0f);
  }
  static void SetGoalieRatings(int handle, int value) {
    for (uint8_t& r : SKATER_Get(handle)->ratings) r = static_cast<uint8_t>(value);
  }
  // The state of the generator whose next AI_Random(n) is the value.
  static uint32_t StateGiving(int n, int value) {
    const uint32_t saved = g_AIRandomState;
    for (uint32_t seed = 1;; ++seed) {
      g_AIRandomState = seed;
      if (AI_Random(n) == value) {
        g_AIRandomState = saved;
        return seed;
      }
    }
  }
  static ShotReadRecord Read(int goalie, int speed, int kind, int zone) {
    return {&G(goalie), speed, kind, zone, zone};
  }
};
