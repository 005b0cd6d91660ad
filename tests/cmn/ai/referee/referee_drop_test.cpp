// The referee's puck drop: the puck leaves his hand on frame 7 only.
#include "cmn/ai/referee/referee_drop.h"

#include <gtest/gtest.h>

#include "cmn/ai/faceoff/faceoff.h"
#include "cmn/ai/motion_fixture.h"
#include "cmn/ai/puck/puck_trajectory.h"
#include "cmn/ai/referee/referee.h"

namespace {

// The spot and the dropping state must be set before a test starts the drop. The faceoff record is
// global, so TearDown clears it for the next test.
class RefereeDrop : public MotionWorld {
 protected:
  void SetUp() override {
    MotionWorld::SetUp();
    REF_Reset();
    FACEOFF_SetSpot(2, 3);
    FACEOFF_SetState(FACEOFF_DROPPING);
  }
  void TearDown() override {
    g_AD.faceoff = {};
    REF_Reset();
    MotionWorld::TearDown();
  }
};

TEST_F(RefereeDrop, TheDropAnimationSetsTheCounterAndRunsToItsDropFrame) {
  REF_StartPuckDrop(&Object(AI_REFEREE));
  EXPECT_EQ(LOCO_GetAnimNode(AI_REFEREE)->animation, REF_DROP_ANIMATION);
  EXPECT_EQ(FACEOFF_GetCounter(), 14);
  int steps = 0;
  // The cap of 40 steps ends the loop if the state never changes. At 0.75 a step nine steps reach
  // 6.75 and the tenth 7.5, the first time in frame 7.
  while (FACEOFF_GetState() == FACEOFF_DROPPING && steps < 40) {
    LOCO_AdvanceAnimation(AI_REFEREE);
    ++steps;
  }
  EXPECT_EQ(FACEOFF_GetState(), FACEOFF_FALLING);
  EXPECT_EQ(steps, 10) << "7 frames at 0.75 a step";
}

TEST_F(RefereeDrop, ThePuckLeavesHisHandOnFrameSevenOnly) {
  struct Row {
    float time;
    bool drops;
  } rows[] = {{6.9f, false}, {8.0f, false}, {7.0f, true}, {7.99f, true}};
  for (const Row& row : rows) {
    // An earlier row may have left the state at FALLING, so each row starts from DROPPING again
    // with the puck back at the origin.
    FACEOFF_SetState(FACEOFF_DROPPING);
    PUCKTRJ_Get()->InitPosition(0.0f, 0.0f, 0.0f);
    LocoAnimNode node{};
    node.handle = AI_REFEREE;
    node.animation = REF_DROP_ANIMATION;
    node.currentTime = row.time;
    REF_OnPuckDropFrame(&node);
    EXPECT_EQ(FACEOFF_GetState() == FACEOFF_FALLING, row.drops) << row.time;
    if (!row.drops) continue;
    // The puck lands on the spot chosen in SetUp, not where it lay before.
    EXPECT_FLOAT_EQ(PUCKTRJ_Get()->Position().x, 1056.0f);
    EXPECT_FLOAT_EQ(PUCKTRJ_Get()->Position().z, 1056.0f);
    EXPECT_FLOAT_EQ(PUCKTRJ_Get()->Position().y, REF_DROP_HEIGHT);
    EXPECT_EQ(REF_GetPhase(), REF_PHASE_FOLLOW);
  }
}

}  // namespace
