/*
 * Checks when a gliding skater asks for another state, how he brakes, and how scripted steps steer
 * him. The glide tests call the state's Transition, Move and GetAnimation directly, so a request,
 * a braking step and a choice of animation can be read apart. The choreography and stoppage tests
 * mostly set up a skating record or the whistle, then run TACTICIAN_UpdateAll until the step flag
 * or the off-ice flag changes, with a cap on the steps. Whistle, puck owner, carrier and slots are
 * shared state, so they are set before a run and the stoppage tests lower the whistle afterwards.
 */
#include <gtest/gtest.h>

#include "../motion_fixture.h"
#include "cmn/ai/actors/actor.h"
#include "cmn/ai/choreo.h"
#include "cmn/ai/puck/puck.h"
#include "cmn/ai/locomotion/loco_states.h"

namespace {

class Glide : public MotionWorld {};

TEST_F(Glide, EveryObjectStartsGlidingAndTheCrowdFigureAndCoachesAnimate) {
  for (int handle = 0; handle <= AI_REFEREE; ++handle) EXPECT_TRUE(Loco(handle).InState(LOCO_GLIDE)) << handle;
  for (int handle : {AI_CROWD_GUY, AI_COACH_0, AI_COACH_1}) EXPECT_TRUE(Loco(handle).InState(LOCO_ANIMATION));
  EXPECT_EQ(Loco(AI_PUCK).owner, nullptr);
}

// The target is the spot he stands on. A change of state takes two equal requests in a row, so the
// call is repeated and the request is checked after each one.
TEST_F(Glide, AnArrivedGlideNeverRequestsAnotherState) {
  Place(5, 100, 100);
  Tact(5).SetTarget(100, 0, 100);
  ASSERT_TRUE(Tact(5).HasArrived());
  for (int frame = 0; frame < 10; ++frame) {
    LOCO_State(LOCO_GLIDE)->Transition(Loco(5));
    EXPECT_EQ(Loco(5).switchTarget, nullptr);
  }
  EXPECT_TRUE(Loco(5).InState(LOCO_GLIDE));
}

// The limit belongs to the coast: exactly a quarter turn still coasts, 0.01 radians more skates
// backward.
TEST_F(Glide, ABackwardGlideAtAStandstillCoastsUpToAQuarterTurnAndSkatesBackwardBeyond) {
  const struct {
    float turn;
    LocoStateId state;
  } rows[] = {{kPi * 0.5f, LOCO_COAST}, {kPi * 0.5f + 0.01f, LOCO_BACKWARD_SKATE}, {0.2f, LOCO_COAST}};
  for (const auto& row : rows) {
    Place(5, 0, 0);
    Loco(5).switchTarget = nullptr;
    Tact(5).SetTarget(0, 0, 3000);
    Tact(5).fields.skatingBackward = 1;
    Loco(5).turn = CAngle(row.turn);
    LOCO_State(LOCO_GLIDE)->Transition(Loco(5));
    EXPECT_EQ(Loco(5).switchTarget, LOCO_State(row.state)) << row.turn;
    // The second request of the same state enters it.
    LOCO_State(LOCO_GLIDE)->Transition(Loco(5));
    EXPECT_EQ(Loco(5).current, LOCO_State(row.state)) << row.turn;
    // Back to the glide, or the next row would start from the state this one entered.
    Loco(5).SetState(LOCO_State(LOCO_GLIDE));
  }
}

// 55 / 1.8 is 30.6, so thirty full steps leave 1.0 and the thirty-first ends at zero instead of
// going below it. That last step takes less than 1.8, hence the check only while speed remains.
// The cap of 100 keeps a glide that fails to brake from looping forever.
TEST_F(Glide, TheGlideTakesOnePointEightAStepSoFiftyFiveStopsWithinThirtyOneSteps) {
  Place(7, 0, 0);
  Traj(7).SetSpeed(55.0f);
  Tact(7).SetTarget(0, 0, 0);
  int steps = 0;
  while (Traj(7).Speed() > 0.0f && steps < 100) {
    const float before = Traj(7).Speed();
    LOCO_State(LOCO_GLIDE)->Move(Loco(7));
    ++steps;
    if (Traj(7).Speed() > 0.0f) {
      EXPECT_NEAR(before - Traj(7).Speed(), 1.8f, 1e-5f);
    }
  }
  EXPECT_EQ(steps, 31);
}

// Told to stop, he asks for no state. With movement wanted, the speed decides: from a standstill
// he coasts first, at 30 he strides.
TEST_F(Glide, AForwardGlideAsksToStrideOrCoastOnlyWhenMovementIsWanted) {
  const struct {
    int speedMode;
    float speed;
    CLocomotionStateBase* wanted;
  } rows[] = {{SPEED_STOP, 0, nullptr}, {SPEED_NORMAL, 0, LOCO_State(LOCO_COAST)}, {SPEED_NORMAL, 30, LOCO_State(LOCO_STRIDE)}};
  for (const auto& row : rows) {
    Place(8, 0, 0);
    Traj(8).SetSpeed(row.speed);
    Loco(8).switchTarget = nullptr;
    Tact(8).SetTarget(0, 0, 3000);
    Tact(8).fields.speedMode = row.speedMode;
    LOCO_State(LOCO_GLIDE)->Transition(Loco(8));
    EXPECT_EQ(Loco(8).switchTarget, row.wanted) << row.speedMode << " " << row.speed;
  }
}

TEST_F(Glide, TheAnimationFollowsTheSituation) {
  Place(AI_REFEREE, 0, 0);
  EXPECT_EQ(static_cast<CLocomotionState*>(LOCO_State(LOCO_GLIDE))->GetAnimation(Loco(AI_REFEREE)), 402);
  Place(9, 0, 0);
  ACTION_GetState(9)->flags &= ~ACTION_NEAR_PLAY;
  EXPECT_EQ(static_cast<CLocomotionState*>(LOCO_State(LOCO_GLIDE))->GetAnimation(Loco(9)), 380);
  ACTION_GetState(9)->flags |= ACTION_NEAR_PLAY;
  EXPECT_EQ(static_cast<CLocomotionState*>(LOCO_State(LOCO_GLIDE))->GetAnimation(Loco(9)), 379);
  // Facing the boards a foot away.
  Place(9, g_RinkExtents.halfWidth - 48.0f, 0, kPi * 0.5f);
  // The near-play flag was set just above and is not cleared here, so 380 shows that facing the
  // boards outweighs it.
  EXPECT_EQ(static_cast<CLocomotionState*>(LOCO_State(LOCO_GLIDE))->GetAnimation(Loco(9)), 380);
}

class Choreography : public MotionWorld {
 protected:
  // Writes the step straight into the skating record. The team assignment starts at 0, so a 1
  // found later shows that the step was completed and not merely dropped.
  void Start(int handle, int phase, uint8_t hold) {
    tCanSkate& s = Skating(handle);
    s.canSkate.choreography = 1;
    s.canSkate.choreographyPhase = static_cast<uint8_t>(phase);
    s.canSkate.holdFlags = hold;
    s.canSkate.teamAssignment = 0;
  }
};

// A completed step clears its flag and phase, sets the team assignment and moves the low hold bits
// up by four: 3 becomes 0x30. One direct call does it, with no simulation step in between.
TEST_F(Choreography, ARefereeHoldingThePuckEndsPhaseOneAtOnceWithoutMoving) {
  Place(AI_REFEREE, 300, 200);
  AI_GetPuck()->SetOwner(AI_REFEREE);
  Start(AI_REFEREE, 1, 3);
  AI_RunChoreography(&Object(AI_REFEREE));
  EXPECT_EQ(Skating(AI_REFEREE).canSkate.choreography, 0);
  EXPECT_EQ(Skating(AI_REFEREE).canSkate.choreographyPhase, 0);
  EXPECT_EQ(Skating(AI_REFEREE).canSkate.holdFlags, 0x30);
  EXPECT_EQ(Skating(AI_REFEREE).canSkate.teamAssignment, 1);
  EXPECT_EQ(Traj(AI_REFEREE).Position().x, 300.0f);
}

TEST_F(Choreography, TheRefereeSkatesToTheSidelineAndFacesThePuckThere) {
  AI_GetPuck()->SetOwner(AI_HANDLE_NONE);
  Place(AI_REFEREE, 0, 0);
  Start(AI_REFEREE, 1, 3);
  int frames = 0;
  while (Skating(AI_REFEREE).canSkate.choreography && frames < 40 * 30) {
    TACTICIAN_UpdateAll();
    ++frames;
    // Checked after each update: the hold bits must stay 3 for as long as the step runs and change
    // in the same update that ends it.
    ASSERT_EQ(Skating(AI_REFEREE).canSkate.holdFlags == 3, Skating(AI_REFEREE).canSkate.choreography == 1);
  }
  EXPECT_LT(frames, 40 * 30);
  EXPECT_EQ(Skating(AI_REFEREE).canSkate.choreographyPhase, 0);
  // Stopped by the step, he settles there once his coast has ended.
  for (int frame = 0; frame < 40 * 2; ++frame) TACTICIAN_UpdateAll();
  // The step may end up to 240 short of or past 1680, and 4 more are allowed for the drift, so he
  // may rest anywhere from 1436 to 1924.
  EXPECT_NEAR(Traj(AI_REFEREE).Position().x, 1680.0f, 240.0f + 4.0f);
  EXPECT_EQ(Traj(AI_REFEREE).Speed(), 0.0f);
}

// Unlike a completed step, a lost one keeps phase 2 and leaves the team assignment at 0. The hold
// bits still move up, 0x2 to 0x20.
TEST_F(Choreography, AUserPlayerWithoutHoldBitZeroLosesHisStepKeepingTheBitsUp) {
  Skating(3).canSkate.controller = 0;
  Start(3, 2, 0x2);
  AI_RunChoreography(&Object(3));
  EXPECT_EQ(Skating(3).canSkate.choreography, 0);
  EXPECT_EQ(Skating(3).canSkate.holdFlags, 0x20);
  EXPECT_EQ(Skating(3).canSkate.choreographyPhase, 2);
  EXPECT_EQ(Skating(3).canSkate.teamAssignment, 0);
}

// The off-ice flag is lowered by hand so that he starts as a player on the ice. It goes up as the
// climb begins, before he reaches his final place, so the first position check is wide and the
// exact one waits for 14 more steps. At 0.75 animation frames a step these cover 10.5 frames, just
// past the ten in which he is lined up.
TEST_F(Choreography, APlayerSentToTheBenchSkatesToHisDoorAndStepsOff) {
  Place(12, -500, -1500);
  Object(12).fields.offIce = 0;
  Start(12, 2, 3);
  int frames = 0;
  while (Skating(12).canSkate.choreography && frames < 40 * 60) {
    TACTICIAN_UpdateAll();
    ++frames;
  }
  EXPECT_LT(frames, 40 * 60);
  EXPECT_EQ(Object(12).fields.offIce, 1);
  EXPECT_GT(Traj(12).Position().x, g_RinkExtents.halfWidth - 105.0f - 600.0f);
  // At the door he climbs over the boards: lined up with them, still, within
  // his first ten frames of the climb.
  EXPECT_EQ(LOCO_GetAnimNode(12)->animation, 228);
  EXPECT_EQ(SKATER_Get(12)->offIceMovementState, 5);
  for (int frame = 0; frame < 14; ++frame) TACTICIAN_UpdateAll();
  EXPECT_NEAR(Traj(12).Position().x, g_RinkExtents.halfWidth - 96.0f, 1.0f);
  EXPECT_EQ(Traj(12).Speed(), 0.0f);
  EXPECT_EQ(Object(12).fields.offIce, 1);
}

// Half of 5000 would be 2500 and is cut to 960; half of 1000 is 500 and stands. The leader is at
// the origin bound for +z, so the distance ahead can be read directly from the target's z.
TEST_F(Choreography, SendAheadPutsTheFollowerHalfTheirDistanceAtMost960AheadOfTheLeader) {
  const struct {
    float apart;
    float ahead;
  } rows[] = {{5000.0f, 960.0f}, {1000.0f, 500.0f}};
  for (const auto& row : rows) {
    Place(1, 0, 0);
    Place(2, 0, -row.apart);
    Tact(1).SetTarget(0, 0, 4000);
    CHOREO_SendAhead(&Object(1), &Object(2), SPEED_NORMAL);
    EXPECT_NEAR(Tact(2).fields.target.z, row.ahead, 1e-2f) << row.apart;
    EXPECT_NEAR(Tact(2).fields.target.x, 0.0f, 1e-2f);
    EXPECT_EQ(Tact(2).targetObject, &Object(1));
    EXPECT_EQ(Tact(2).fields.facingMode, 1);
  }
}

}  // namespace

namespace {

class Stoppage : public MotionWorld {};

// The first update runs with the whistle down, so the second one sees it rise. It is the rise that
// starts the referee, not the whistle being up.
TEST_F(Stoppage, AtEachStoppageTheRefereeStartsForTheSideline) {
  g_AD.whistle = 0;
  g_PlayGlob.rules.pendingWhistle = 0;
  TACTICIAN_ClearAll();
  TACTICIAN_UpdateAll();
  EXPECT_EQ(Skating(AI_REFEREE).canSkate.choreography, 0);
  g_AD.whistle = 1;
  TACTICIAN_UpdateAll();
  EXPECT_EQ(Skating(AI_REFEREE).canSkate.choreographyPhase, 1);
  EXPECT_EQ(Skating(AI_REFEREE).canSkate.teamAssignment, 1);
  // Not again while play stays stopped once the step is over.
  Skating(AI_REFEREE).canSkate = CanSkateFields{};
  // Controller 0 means a user's player in these tests, so the referee is set back to -1 after his
  // record is blanked.
  Skating(AI_REFEREE).canSkate.controller = -1;
  TACTICIAN_UpdateAll();
  EXPECT_EQ(Skating(AI_REFEREE).canSkate.choreography, 0);
  g_AD.whistle = 0;
}

// Three players stand in a row and differ in one thing: 14 has neither slot nor puck, 15 holds a
// slot, 16 has the puck. Only 14 may leave.
TEST_F(Stoppage, InPlayAPlayerChangedOffSkatesToHisBenchAndStepsOff) {
  g_AD.whistle = 0;
  g_PlayGlob.rules.pendingWhistle = 0;
  ACTOR_ResetSlots();
  ACTOR_SetDesiredSlot(1, 15, 1);
  for (int handle : {14, 15, 16}) {
    Object(handle).fields.offIce = 0;
    Place(handle, -500, -1500 + 100.0f * handle);
  }
  AI_GetPuck()->SetOwner(16);  // the carrier keeps playing
  // The puck's owner and the skaters' carrier are separate records, so both are set to make 16 the
  // carrier.
  SKATER_SetCarrier(SKATER_Get(16));
  int frames = 0;
  while (Object(14).fields.offIce == 0 && frames < 40 * 60) {
    TACTICIAN_UpdateAll();
    ++frames;
  }
  EXPECT_LT(frames, 40 * 60);
  EXPECT_EQ(Object(14).fields.offIce, 1);
  EXPECT_GT(Traj(14).Position().x, g_RinkExtents.halfWidth - 105.0f - 600.0f);
  EXPECT_EQ(Object(15).fields.offIce, 0) << "he holds a slot";
  EXPECT_EQ(Object(16).fields.offIce, 0) << "he carries the puck";
  EXPECT_EQ(Skating(16).canSkate.choreography, 0);
  // While play is stopped nobody is sent off.
  g_AD.whistle = 1;
  AI_GetPuck()->SetOwner(AI_HANDLE_NONE);
  SKATER_ReleasePuck();
  SKATER_ClearAttackingTeam();
  // With the puck taken from him, 16 no longer has the carrier's reason to stay, so the refusal
  // comes from the whistle.
  EXPECT_FALSE(CHOREO_LeaveIce(&Object(16)));
  g_AD.whistle = 0;
  // Slots and the puck's receive data are shared between tests, so they are emptied here.
  ACTOR_ResetSlots();
  CPuckReceive::Reset();
}

}  // namespace
