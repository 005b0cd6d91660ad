// Stoppages in a running match end in a faceoff at the dot their cause
// gives: both teams in formation, the referee's drop, a won draw, live play.
#include <gtest/gtest.h>

#include "cmn/ai/ai_objects.h"
#include "cmn/ai/director/director.h"
#include "cmn/ai/director/director_init.h"
#include "cmn/ai/faceoff/faceoff.h"
#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/flow/rules.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/locomotion/locomotion.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/referee/referee_drop.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/ai/trajectory/ai_trajectory.h"
#include "cmn/ai/whistle/whistle.h"
#include "cmn/ai/world/ai_arena.h"
#include "cmn/ai/world/ai_world.h"

namespace {

// Runs the whole match simulation step by step. Setup plays through the opening faceoff, so a test
// starts in live play; teardown resets the global setup, rules, flow, period and faceoff state for
// the tests that follow.
class FaceoffMatch : public ::testing::Test {
 protected:
  void SetUp() override {
    g_GameSetup = {};
    AI_InitObjects();
    AIARENA_SetRinkSize();
    // The step limit turns a faceoff that never finishes into a failed assertion instead of an
    // endless loop.
    DIR_Init();
    // The opening faceoff first.
    for (int step = 0; step < 4000 && GAMEFLOW_GetState() != GAMEFLOW_LIVE; ++step) DIR_SimStep();
    ASSERT_EQ(GAMEFLOW_GetState(), GAMEFLOW_LIVE);
  }
  void TearDown() override {
    g_GameSetup = {};
    RULES_ResetWorld();
    GAMEFLOW_Reset();
    GAME_SetPeriod(0);
    g_AD.faceoff = {};
  }
};

TEST_F(FaceoffMatch, EveryStoppageEndsInADrawnFaceoffAtItsDot) {
  // The puck's x picks the side in these rows, but the cause can send the draw to the other end:
  // cause 6 with the puck at z 500 gives z index 0, the far negative end.
  struct Row {
    int cause;
    float puckX, puckZ;
    int dotX, dotZ;
  } rows[] = {{6, -200.0f, 500.0f, 0, 0}, {14, 600.0f, -3000.0f, 2, 0}, {15, -600.0f, 3000.0f, 0, 4},
              {12, 300.0f, -800.0f, 2, 1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.cause);
    // The puck is freed and placed before the whistle, because the dot is already fixed when
    // StopPlay returns.
    AI_GetPuck()->SetOwner(-1);
    AITRAJ_Get(AI_PUCK)->InitPosition(row.puckX, 0.0f, row.puckZ);
    GAMEFLOW_StopPlay(-1, row.cause, 0);
    EXPECT_EQ(FACEOFF_GetSpotXIndex(), row.dotX);
    EXPECT_EQ(FACEOFF_GetSpotZIndex(), row.dotZ);
    bool dropped = false, lined = false;
    int dropFrame = -1;
    for (int step = 0; step < 6000 && GAMEFLOW_GetState() != GAMEFLOW_LIVE; ++step) {
      const int before = FACEOFF_GetState();
      // Copied by value, since the step may advance or replace the referee's animation. Adding one
      // step's frames to the old time gives the frame reached at the drop.
      const LocoAnimNode referee = *LOCO_GetAnimNode(AI_REFEREE);
      DIR_SimStep();
      if (FACEOFF_GetState() == FACEOFF_SETTLED) lined = true;
      if (before == FACEOFF_DROPPING && FACEOFF_GetState() == FACEOFF_FALLING) {
        dropped = true;
        // The frame his drop animation reached on this step.
        if (referee.animation == REF_DROP_ANIMATION) dropFrame = int(referee.currentTime + LOCO_FRAMES_PER_STEP);
      }
    }
    EXPECT_TRUE(lined);
    EXPECT_TRUE(dropped);
    EXPECT_EQ(dropFrame, REF_DROP_FRAME);
    EXPECT_EQ(GAMEFLOW_GetState(), GAMEFLOW_LIVE);
    EXPECT_GE(g_FaceoffDraw.winner, 0) << "a centre won the draw";
    // The dot must still be the same once play is live again.
    EXPECT_EQ(FACEOFF_GetSpotXIndex(), row.dotX);
    EXPECT_EQ(FACEOFF_GetSpotZIndex(), row.dotZ);
  }
}

}  // namespace
