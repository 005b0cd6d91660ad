// The sidelines: bench lines, doors, the climbs on and off the ice, the
// per-frame bench and the box glide.
#include <gtest/gtest.h>

#include <cmath>

#include "cmn/ai/ai_random.h"
#include "cmn/ai/bench/bench_fixture.h"
#include "cmn/ai/world/ai_arena.h"

namespace {

// Starts each test at frame 1000 with play running and door events recorded, so the closing frames
// below count from 1000.
class Bench : public BenchWorld {
 protected:
  void SetUp() override {
    BenchWorld::SetUp();
    Listen(DOOR_EVENT);
    g_AD.whistle = 0;
    g_AD.aiFrame = 1000;
  }
  void TearDown() override {
    // The seat test writes bigRink by hand, so the rink size is set again before the next test.
    AIARENA_SetRinkSize();
    BenchWorld::TearDown();
  }
};

TEST_F(Bench, SeatsLieOnTheBenchLineOfTheRinkSize) {
  struct Row {
    uint8_t big;
    float line;
  } rows[] = {{0, 2234.0f}, {1, 2594.0f}};
  for (const Row& row : rows) {
    g_RinkExtents.bigRink = row.big;
    // Empties the seats taken in the previous round, so both players take their places afresh on
    // the new line.
    SEATS_Reset();
    BENCH_Enter(&Object(1), true);
    BOX_Enter(&Object(2));
    EXPECT_FLOAT_EQ(Traj(1).Position().x, row.line);
    EXPECT_FLOAT_EQ(Traj(2).Position().x, -row.line);
  }
}

TEST_F(Bench, OpeningAnOpenDoorChangesNothing) {
  TEAM_OpenDoor(&Object(21), 0);
  EXPECT_EQ(g_BenchDoors[DOOR_BOX_1].state, 1);
  // A door stays open for 150 frames: opened at 1000, it is due at 1150. Opening it again at 1100
  // must not move that to 1250. Selector 0 is the box door and 1 the bench door.
  EXPECT_EQ(g_BenchDoors[DOOR_BOX_1].closeFrame, 1150);
  g_AD.aiFrame = 1100;
  TEAM_OpenDoor(&Object(21), 0);
  EXPECT_EQ(g_BenchDoors[DOOR_BOX_1].closeFrame, 1150);
  EXPECT_EQ(Count(DOOR_EVENT), 1);
  TEAM_OpenDoor(&Object(21), 2);
  EXPECT_EQ(g_BenchDoors[DOOR_BENCH_1].state, 0) << "no door for selector 2";
  EXPECT_EQ(Count(DOOR_EVENT), 1);
}

TEST_F(Bench, AnOpenDoorWaitsForPlayAndItsFrameThenClosesOnce) {
  TEAM_OpenDoor(&Object(1), 1);
  // Frame 1200 is already past the due frame 1150, so only the whistle keeps the door open here.
  g_AD.aiFrame = 1200;
  g_AD.whistle = 1;
  BENCH_UpdateDoors();
  EXPECT_EQ(g_BenchDoors[DOOR_BENCH_0].state, 1) << "play stopped";
  g_AD.whistle = 0;
  g_AD.aiFrame = 1149;
  BENCH_UpdateDoors();
  EXPECT_EQ(g_BenchDoors[DOOR_BENCH_0].state, 1);
  g_AD.aiFrame = 1150;
  BENCH_UpdateDoors();
  // The second update finds the door closed and must raise nothing, which leaves two events: the
  // opening and one closing.
  BENCH_UpdateDoors();
  EXPECT_EQ(g_BenchDoors[DOOR_BENCH_0].state, 0);
  EXPECT_EQ(g_BenchDoors[DOOR_BENCH_0].closeFrame, -1);
  ASSERT_EQ(Count(DOOR_EVENT), 2);
  EXPECT_EQ(Recorded()[1].values[0], 0);
}

TEST_F(Bench, ResettingTheDoorsClosesThemSilently) {
  TEAM_OpenDoor(&Object(1), 0);
  BENCH_ResetDoors();
  EXPECT_EQ(g_BenchDoors[DOOR_BOX_0].state, 0);
  EXPECT_EQ(g_BenchDoors[DOOR_BOX_0].closeFrame, -1);
  EXPECT_EQ(Count(DOOR_EVENT), 1);
}

TEST_F(Bench, ABoxOccupantGlidesToHisSeatOrIsPutOnItWhenFar) {
  // Repeated because the step may fall anywhere from 12 to 15, taking z from 390.08 to between
  // 402.08 and 405.08.
  for (int trial = 0; trial < 20; ++trial) {
    Place(3, -2234.0f, 390.08f);
    BOX_GlideToSeat(-2234.0f, 490.08f, g_Angle90, &Object(3));
    const float step = Traj(3).Position().z - 390.08f;
    EXPECT_GE(step, 12.0f - 1e-3f);
    EXPECT_LE(step, 15.0f + 1e-3f);
  }
  Place(3, -2234.0f, 2000.0f);
  BOX_GlideToSeat(-2234.0f, 490.08f, g_Angle90, &Object(3));
  EXPECT_FLOAT_EQ(Traj(3).Position().z, 490.08f);
  // The seat is 10.08 away, less than the shortest step of 12, so a full step would carry him past
  // it.
  Place(3, -2234.0f, 480.0f);
  BOX_GlideToSeat(-2234.0f, 490.08f, g_Angle90, &Object(3));
  EXPECT_FLOAT_EQ(Traj(3).Position().z, 490.08f) << "no overshoot";
}

TEST_F(Bench, TheClimbOffLinesUpWithTheBoardsInItsFirstTenFrames) {
  Place(4, 2000.0f, 600.0f, 0.3f);
  Traj(4).SetSpeed(20.0f);
  BENCH_StepOffIce(&Object(4));
  EXPECT_EQ(OffIce(4), OFFICE_STEPPING_OFF);
  LocoAnimNode* node = LOCO_GetAnimNode(4);
  ASSERT_EQ(node->animation, 228);
  node->currentTime = 0.0f;
  BENCH_StepOffUpdate(&Object(4));
  // The climb shifts him 56 in ten parts of 5.6. Time 0 gives 2000 - 5.6 = 1994.4, and time 9.5,
  // in the tenth frame, gives 2000 - 56 = 1944 after only two updates: the animation time sets the
  // place, not the number of calls.
  EXPECT_FLOAT_EQ(Traj(4).Position().x, 1994.4f);
  EXPECT_EQ(Traj(4).Speed(), 0.0f);
  node->currentTime = 9.5f;
  BENCH_StepOffUpdate(&Object(4));
  EXPECT_FLOAT_EQ(Traj(4).Position().x, 1944.0f);
}

TEST_F(Bench, AGoalieClimbsOffWithHisOwnAnimation) {
  BENCH_StepOffIce(&Object(18));
  EXPECT_EQ(LOCO_GetAnimNode(18)->animation, 210);
}

TEST_F(Bench, AScriptControlledPlayerOnlyLeavesHisOffIceState) {
  BENCH_Enter(&Object(5), true);
  Object(5).fields.scriptControlled = 1;
  // Read after he has sat down, so an equal value later shows that no climbing animation was
  // started.
  const int animation = LOCO_GetAnimNode(5)->animation;
  BENCH_StepOntoIce(&Object(5));
  EXPECT_EQ(OffIce(5), OFFICE_IN_PLAY);
  EXPECT_EQ(LOCO_GetAnimNode(5)->animation, animation);
  Object(5).fields.scriptControlled = 0;
}

TEST_F(Bench, ReleasingLeavesBoxedAndOnIcePlayersAlone) {
  struct Row {
    int placement;
    int offIce;
    bool released;
  } rows[] = {{0, OFFICE_ON_BENCH, true}, {0, OFFICE_HIDDEN_BENCH, true}, {3, OFFICE_ON_BENCH, false},
              {0, OFFICE_IN_PLAY, false}};
  // Player 7 needs a slot on the ice, or there would be no assignment to release him for.
  ACTOR_SetDesiredSlot(1, 7, 1);
  ACTOR_StartPlay();
  for (const Row& row : rows) {
    SEATS_Reset();
    BENCH_Seat(0, &Object(7), 0, false);
    // Written after seating, so that the row's values are the ones BENCH_ReleaseAssigned sees.
    SKATER_Get(7)->placementStatus = row.placement;
    SKATER_Get(7)->offIceMovementState = row.offIce;
    BENCH_ReleaseAssigned();
    EXPECT_EQ(BENCH_FindSeat(7) < 0, row.released) << row.placement << " " << row.offIce;
  }
}

TEST_F(Bench, SeatedPlayersArePinnedToTheirSeatsEachFrame) {
  BENCH_Enter(&Object(6), true);
  // Moves him to centre ice while he still holds his seat; the update has to bring him back.
  Place(6, 0.0f, 0.0f);
  BENCH_Update();
  EXPECT_FLOAT_EQ(Traj(6).Position().x, 2234.0f);
  EXPECT_FLOAT_EQ(Traj(6).Position().z, 324.0f);
}

}  // namespace
