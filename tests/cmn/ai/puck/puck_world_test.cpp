/*
 * Checks that the puck's trajectory object drives the puck object of the match world. The
 * trajectory is the one registered under AI_PUCK, takes its physics values from the match tuning
 * and writes each step into the path that the puck object reports. The last test runs a whole AI
 * frame instead and reads the predictor, which must trace from the position and velocity set on
 * that trajectory.
 */
#include <gtest/gtest.h>

#include "cmn/ai/ai_tuning.h"
#include "cmn/ai/director/director.h"
#include "cmn/ai/motion_fixture.h"
#include "cmn/ai/prediction/puck_predictor.h"
#include "cmn/ai/puck/puck.h"
#include "cmn/ai/puck/puck_trajectory.h"

namespace {

class PuckInTheWorld : public MotionWorld {};

TEST_F(PuckInTheWorld, ThePucksTrajectoryDrivesItsPathWithTheMatchsPhysicsValues) {
  CPuckTrajectory* puck = PUCKTRJ_Get();
  ASSERT_NE(puck, nullptr);
  EXPECT_EQ(AITRAJ_Get(AI_PUCK), puck);
  EXPECT_STREQ(puck->name, "PUCKTRJ");
  EXPECT_EQ(puck->trajectory, &AI_GetPuck()->Trajectory());
  EXPECT_EQ(puck->puck.gravity, -g_MatchTuning.gravity);
  EXPECT_EQ(puck->puck.gravity, -2.5f);
  EXPECT_EQ(puck->puck.frictionScale, g_MatchTuning.puckFrictionScale);
  EXPECT_GT(puck->puck.frictionScale, 0.0f);
  EXPECT_EQ(puck->puck.restitution, g_MatchTuning.puckRestitution);
  EXPECT_EQ(PUCKPRED_Get()->frictionSource, puck);

  PUCK_SetIceFriction(0.0f, 1200.0f);
  EXPECT_FLOAT_EQ(puck->puck.iceFriction, -0.4f);
  EXPECT_FLOAT_EQ(PUCK_GetFrictionTerm(), -0.4f);
}

TEST_F(PuckInTheWorld, ALooseSlidingPuckMovesItsPathEachStep) {
  CPuckTrajectory* puck = PUCKTRJ_Get();
  puck->SetPosition({0, 4, 0});
  puck->SetVelocity({0, 0, 30});
  puck->StepPhysics();
  puck->Advance();
  EXPECT_FLOAT_EQ(AI_GetPuck()->Position().z, puck->state.position.z);
  // From z = 0 at speed 30 one step must end above 29, and friction must already have taken a
  // little of the speed.
  EXPECT_GT(puck->state.position.z, 29.0f);
  EXPECT_LT(puck->state.speed, 30.0f);
}

}  // namespace

namespace {

TEST_F(PuckInTheWorld, EachAIFrameTracesThePucksOwnPositionAndVelocity) {
  CPuckTrajectory* puck = PUCKTRJ_Get();
  puck->SetPosition({-300, 0, 100});
  puck->SetVelocity({0, 0, 10});
  DIR_AIFrame();
  const CPuckPredictor* predictor = PUCKPRED_Get();
  EXPECT_EQ(predictor->positions[0].x, -300.0f);
  EXPECT_EQ(predictor->positions[0].z, 100.0f);
  EXPECT_EQ(predictor->positions[1].z, 110.0f);
  // At a constant 10 a step entry 59 would lie at 690; the bound of 500 leaves room for friction.
  EXPECT_GT(predictor->positions[59].z, 100.0f + 10.0f * 40);
}

}  // namespace
