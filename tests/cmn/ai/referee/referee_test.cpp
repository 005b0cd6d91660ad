// The referee's stand at a faceoff spot, his phases after stoppages and
// restarts, his raised arm, and the standby point.
#include <gtest/gtest.h>

#include "cmn/ai/faceoff/faceoff.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/motion_fixture.h"
#include "cmn/ai/referee/referee.h"
#include "cmn/ai/referee/referee_drop.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/state/match_state.h"
#include "platform/math/angle.h"

namespace {

// The referee's phase and raised arm outlive a single test, so they are reset before each test and
// again after it.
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
  // The stand lies 192 from the spot in x, away from the middle, with z unchanged: -1056 gives
  // -1248 and 1056 gives 1248. A spot at exactly x = 0 counts as the left side, while 0.5 already
  // puts him on the right at 192.5.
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
  // The arm goes up first so that the stoppage has something to lower. The same cause 6 is then
  // given twice, and only clockStopped decides between the faceoff and the standby point.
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
  // A stopped clock would send him to the standby point for cause 6; cause 10 must win over it and
  // hand him to the choreography in phase 1.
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
  // He starts elsewhere and moving, so the checks below can only hold if the call itself moved,
  // stopped and turned him.
  Place(AI_REFEREE, 300.0f, 500.0f);
  Traj(AI_REFEREE).SetSpeed(10.0f);
  REF_PlaceAtStandby(&Object(AI_REFEREE));
  EXPECT_FLOAT_EQ(Traj(AI_REFEREE).Position().x, REF_STANDBY_X);
  EXPECT_FLOAT_EQ(Traj(AI_REFEREE).Position().z, 0.0f);
  EXPECT_EQ(Traj(AI_REFEREE).Speed(), 0.0f);
  EXPECT_EQ(Traj(AI_REFEREE).Facing().Value(), g_Angle270.Value());
  EXPECT_EQ(Traj(AI_REFEREE).Heading().Value(), g_Angle270.Value());
  EXPECT_EQ(LOCO_GetAnimNode(AI_REFEREE)->animation, REF_STANDBY_ANIMATION);
}

TEST_F(Referee, SkatingToTheStandbyPointHeStopsThereInPhaseSix) {
  // From 2000 away an update only aims him at the standby point: phase and animation stay as they
  // were, and the faceoff must not yet count him as ready.
  Place(AI_REFEREE, REF_STANDBY_X + 2000.0f, 0.0f);
  g_AD.clockStopped = 1;
  REF_OnStoppage(6);
  REF_Update(&Object(AI_REFEREE));
  EXPECT_EQ(REF_GetPhase(), REF_PHASE_TO_STANDBY) << "still far away";
  EXPECT_NE(LOCO_GetAnimNode(AI_REFEREE)->animation, REF_STANDBY_ANIMATION);
  EXPECT_FLOAT_EQ(Tact(AI_REFEREE).fields.target.x, REF_STANDBY_X);
  EXPECT_FALSE(FACEOFF_IsRefereeReady());
  // Placing him on the point takes the place of skating there; the next update notices the
  // arrival, stops the approach and reports him ready.
  Place(AI_REFEREE, REF_STANDBY_X, 0.0f);
  REF_Update(&Object(AI_REFEREE));
  EXPECT_EQ(REF_GetPhase(), REF_PHASE_AT_STANDBY);
  EXPECT_TRUE(FACEOFF_IsRefereeReady()) << "ready once there";
  EXPECT_EQ(Traj(AI_REFEREE).Facing().Value(), g_Angle270.Value());
  EXPECT_EQ(LOCO_GetAnimNode(AI_REFEREE)->animation, REF_STANDBY_ANIMATION);
  g_AD.clockStopped = 0;
}

}  // namespace

namespace {

TEST_F(Referee, WithAFaceoffSetUpHeTakesHisStandReadyAndHoldsIt) {
  FACEOFF_SetSpot(1, 2);  // centre ice
  // The faceoff is active before the update, so one update puts him straight on his stand instead
  // of leaving him to skate there.
  FACEOFF_SetActive();
  g_AD.clockStopped = 0;
  REF_OnStoppage(6);
  ASSERT_EQ(REF_GetPhase(), REF_PHASE_TO_FACEOFF);
  // Both low hold bits are set so that the shift shows: 0x3 becomes 0x30.
  Skating(AI_REFEREE).canSkate.holdFlags = 0x3;
  REF_Update(&Object(AI_REFEREE));
  EXPECT_TRUE(FACEOFF_IsRefereeReady());
  EXPECT_FLOAT_EQ(Traj(AI_REFEREE).Position().x, FACEOFF_GetSpotX() - 192.0f);
  EXPECT_FLOAT_EQ(Traj(AI_REFEREE).Position().z, FACEOFF_GetSpotZ());
  EXPECT_EQ(Traj(AI_REFEREE).Facing().Value(), g_Angle90.Value()) << "facing the spot";
  EXPECT_EQ(Traj(AI_REFEREE).Speed(), 0.0f);
  EXPECT_EQ(Skating(AI_REFEREE).canSkate.holdFlags, 0x30) << "holds shifted up four bits";
  EXPECT_EQ(LOCO_GetAnimNode(AI_REFEREE)->animation, REF_STANDBY_ANIMATION) << "standing";

  // Holding the stand: pushed more than 192 off it, he is put back.
  g_AD.whistle = 1;
  // With the whistle set, the restart check takes him from TO_FACEOFF to AT_FACEOFF, the phase in
  // which the updates below guard his stand.
  REF_CheckRestart();
  ASSERT_EQ(REF_GetPhase(), REF_PHASE_AT_FACEOFF);
  Place(AI_REFEREE, -192.0f - 150.0f, 0.0f);
  REF_Update(&Object(AI_REFEREE));
  EXPECT_FLOAT_EQ(Traj(AI_REFEREE).Position().x, -342.0f) << "within 192 he stays";
  Place(AI_REFEREE, -192.0f - 200.0f, 0.0f);
  REF_Update(&Object(AI_REFEREE));
  EXPECT_FLOAT_EQ(Traj(AI_REFEREE).Position().x, -192.0f);
  g_AD.whistle = 0;
}

TEST(RefereePlay, HisPaceGrowsWithHowFarThePlayIsFromHim) {
  // The standard rink, 9600 x 4080: boards at x = +-2040, ends at z = +-4800.
  GAMESETUP_Reset(&g_GameSetup);
  // This test has no world fixture, and the expected points depend on the boards and the ends, so
  // the setup is reset first and the rink size set after it.
  AIARENA_SetRinkSize();
  struct Row {
    float rx, rz, px, pz, gz;
    bool zone;
    float x, z;
    int speed;
  } rows[] = {
      // Behind the attackers' lead: the play is 3840 ahead of the puck, limited by the end boards.
      {0.0f, 2000.0f, 100.0f, 1000.0f, 1500.0f, false, 480.0f - 2040.0f, 4560.0f, 3},
      // At or ahead of the puck: the play lies 3840 behind it, on his side of the puck.
      {-500.0f, 100.0f, -600.0f, 200.0f, 1500.0f, false, 2040.0f - 240.0f, -3640.0f, 3},
      // Puck in the zone and he beyond the blue line: he keeps to the boards by x = 0.
      {-300.0f, 1400.0f, 200.0f, 3000.0f, 1000.0f, true, 480.0f - 2040.0f, 4560.0f, 3},
  };
  // In the first row the puck at z = 1000 plus 3840 gives 4840, which is held to 4800 - 240 =
  // 4560. In the second, 200 - 3840 gives -3640, inside the limit. The distances from him to these
  // points are well over 1440, so the speed class is 3 in each row.
  for (const Row& row : rows) {
    CFVector3 play;
    EXPECT_EQ(REF_PlaySpeedClass(row.rx, row.rz, row.px, row.pz, row.gz, row.zone, &play), row.speed) << row.rx;
    EXPECT_FLOAT_EQ(play.x, row.x) << row.rx;
    EXPECT_FLOAT_EQ(play.z, row.z) << row.rx;
  }
  // The pace: slow up to 720 from the play, normal to 1440, a sprint beyond.
  CFVector3 play;
  const float boards = 2040.0f - 240.0f;
  // The puck at z = -160 puts the play at -160 - 3840 = -4000. He stands at the same x as the
  // play, so the distance is just the z difference. Both limits are inclusive: 720 is still class
  // 1, 1440 still class 2, and 1441 is class 3.
  EXPECT_EQ(REF_PlaySpeedClass(boards, -4000.0f + 720.0f, 0.0f, -160.0f, 0.0f, false, &play), 1);
  EXPECT_FLOAT_EQ(play.x, boards);
  EXPECT_FLOAT_EQ(play.z, -4000.0f);
  EXPECT_EQ(REF_PlaySpeedClass(boards, -4000.0f + 1440.0f, 0.0f, -160.0f, 0.0f, false, &play), 2);
  EXPECT_EQ(REF_PlaySpeedClass(boards, -4000.0f + 1441.0f, 0.0f, -160.0f, 0.0f, false, &play), 3);
}

TEST_F(Referee, SetUpHeIsOnTheIceFollowingThePlayWithHisRatings) {
  REF_Setup();
  const Skater* record = SKATER_Get(AI_REFEREE);
  EXPECT_EQ(record->presence, 2);
  // Only the listed ratings are checked for 10; index 13 is checked apart because it must stay 0.
  for (int rating : {0, 2, 4, 5, 6, 9, 10, 11, 12}) EXPECT_EQ(record->ratings[rating], 10) << rating;
  EXPECT_EQ(record->ratings[13], 0);
  EXPECT_EQ(SKATER_GetRole(AI_REFEREE)->engagement, 255);
  EXPECT_EQ(REF_GetPhase(), REF_PHASE_FOLLOW);
}

}  // namespace
