// The referee's stand at a faceoff spot, his phases after stoppages and
// restarts, his raised arm, and the standby point.
#include <gtest/gtest.h>

#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/motion_fixture.h"
#include "cmn/ai/referee/referee.h"
#include "cmn/ai/state/match_state.h"
#include "platform/math/angle.h"

namespace {

class Referee : public MotionWorld {
 protected:
  void SetUp() override {
    MotionWorld::SetUp();
    REF_Reset();
  }
  void TearDown() override {
    REF_Reset();
    MotionWorld::TearDown();
  }
};

TEST(RefereeStand, HeStandsOnTheBoardSideOfTheSpotFacingIt) {
  struct Row {
    float spotX, spotZ;
    float x;
    CAngle heading;
  } rows[] = {
      {0.0f, 0.0f, -192.0f, g_Angle90},          // centre ice: x = -192 facing +x
      {-1056.0f, 3168.0f, -1248.0f, g_Angle90},  // a left end-zone dot
      {1056.0f, -3168.0f, 1248.0f, g_Angle270},  // a right end-zone dot
      {0.5f, 1000.0f, 192.5f, g_Angle270},
  };
  for (const Row& row : rows) {
    CFVector3 at{};
    CAngle heading;
    REF_FaceoffPosition(row.spotX, row.spotZ, &at, &heading);
    EXPECT_FLOAT_EQ(at.x, row.x) << row.spotX;
    EXPECT_FLOAT_EQ(at.z, row.spotZ) << row.spotX;
    EXPECT_EQ(heading.Value(), row.heading.Value()) << row.spotX;
  }
}

TEST_F(Referee, AStoppageLowersTheArmAndSendsHimToTheFaceoffOrTheStandbyPoint) {
  REF_RaiseArm(0);
  EXPECT_TRUE(REF_IsArmRaised());
  g_AD.clockStopped = 0;
  REF_OnStoppage(6);
  EXPECT_FALSE(REF_IsArmRaised());
  EXPECT_EQ(REF_GetPhase(), REF_PHASE_TO_FACEOFF);
  g_AD.clockStopped = 1;
  REF_OnStoppage(6);
  EXPECT_EQ(REF_GetPhase(), REF_PHASE_TO_STANDBY);
  g_AD.clockStopped = 0;
}

TEST_F(Referee, AfterThePuckLeftTheRinkHeFirstSkatesToTheSideBoards) {
  g_AD.clockStopped = 1;
  REF_OnStoppage(10);
  EXPECT_EQ(REF_GetPhase(), REF_PHASE_TO_FACEOFF) << "whatever the clock";
  const tCanSkate& ref = Skating(AI_REFEREE);
  EXPECT_EQ(ref.canSkate.choreography, 1);
  EXPECT_EQ(ref.canSkate.choreographyPhase, 1);
  EXPECT_EQ(ref.canSkate.holdFlags, 3);
  EXPECT_EQ(ref.canSkate.teamAssignment, 0);
  g_AD.clockStopped = 0;
}

TEST_F(Referee, TheStandbyPointHoldsHimStillFacingMinusX) {
  Place(AI_REFEREE, 300.0f, 500.0f);
  Traj(AI_REFEREE).SetSpeed(10.0f);
  REF_PlaceAtStandby(&Object(AI_REFEREE));
  EXPECT_FLOAT_EQ(Traj(AI_REFEREE).Position().x, REF_STANDBY_X);
  EXPECT_FLOAT_EQ(Traj(AI_REFEREE).Position().z, 0.0f);
  EXPECT_EQ(Traj(AI_REFEREE).Speed(), 0.0f);
  EXPECT_EQ(Traj(AI_REFEREE).Facing().Value(), g_Angle270.Value());
  EXPECT_EQ(Traj(AI_REFEREE).Heading().Value(), g_Angle270.Value());
}

TEST_F(Referee, SkatingToTheStandbyPointHeStopsThereInPhaseSix) {
  Place(AI_REFEREE, REF_STANDBY_X + 2000.0f, 0.0f);
  g_AD.clockStopped = 1;
  REF_OnStoppage(6);
  REF_Update(&Object(AI_REFEREE));
  EXPECT_EQ(REF_GetPhase(), REF_PHASE_TO_STANDBY) << "still far away";
  EXPECT_FLOAT_EQ(Tact(AI_REFEREE).fields.target.x, REF_STANDBY_X);
  Place(AI_REFEREE, REF_STANDBY_X, 0.0f);
  REF_Update(&Object(AI_REFEREE));
  EXPECT_EQ(REF_GetPhase(), REF_PHASE_AT_STANDBY);
  EXPECT_EQ(Traj(AI_REFEREE).Facing().Value(), g_Angle270.Value());
  g_AD.clockStopped = 0;
}

}  // namespace
