#pragma once
// A match world whose objects move: the 47 objects bound for period 0, the
// tuning record filled from the default sliders, the tacticians, AI
// trajectories and locomotion records created, everyone at centre ice.

#include <gtest/gtest.h>

#include <cmath>

#include "cmn/ai/ai_objects.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/locomotion/locomotion.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/sliders/sliders.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/ai/tactician/action_state.h"
#include "cmn/ai/tactician/tactician.h"
#include "cmn/ai/trajectory/ai_trajectory.h"
#include "cmn/ai/world/ai_arena.h"
#include "cmn/ai/world/ai_world.h"
#include "match_world.h"

class MotionWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(MatchWorld_Create());
    // Every player is the computer's until a user takes one.
    for (int handle = 0; handle <= AI_REFEREE; ++handle) Skating(handle).canSkate.controller = -1;
    LOCO_CreatePool();
    LOCO_InitSpeedLimits();
  }
  void TearDown() override {
    LOCO_FreePool();
    AI_ShutdownObjects();
    GAME_ResetState();
  }

  static CAITrajectory& Traj(int handle) { return *AITRAJ_Get(handle); }
  static CTactician& Tact(int handle) { return *TACTICIAN_Get(handle); }
  static CLocomotion& Loco(int handle) { return *LOCO_Get(handle); }
  static CAIObject& Object(int handle) { return *AI_GetObject(handle); }
  static tCanSkate& Skating(int handle) { return *static_cast<tCanSkate*>(AI_GetObject(handle)); }
  // The object stands at (x, z) facing the heading, at rest.
  static void Place(int handle, float x, float z, float facing = 0.0f) {
    CAITrajectory& t = Traj(handle);
    t.InitPosition(x, 0, z);
    t.state.facing = t.state.previousFacing = t.state.heading = CAngle(facing);
    t.SetSpeed(0);
  }
  static float Degrees(float d) { return d * g_AngleDegreeFactor; }
};
