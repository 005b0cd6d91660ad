// Forward skating: strides, the slow-down, the stride transitions at the
// push-off frames, the sharp-turn hand-overs and the shared turn and stop queries.
#include "cmn/ai/locomotion/skating_states.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../motion_fixture.h"
#include "cmn/ai/events/game_events.h"

namespace {

// Base of the turn and coast fixtures as well, whose Enter first starts a stride here and then
// changes state. The planned heading and turn are zeroed after the stride is entered, so a test
// begins with no turn wanted, whatever the entry worked out.
class Stride : public MotionWorld {
 protected:
  // Handle 3 strides from (x, z) along +z toward a far target at the speed.
  void Start(float speed, float x = 0.0f, float z = 0.0f) {
    Place(3, x, z);
    Traj(3).SetSpeed(speed);
    Tact(3).SetTarget(x, 0, z + 3000.0f);
    Tact(3).fields.speedMode = SPEED_NORMAL;
    Tact(3).fields.maxSpeed = 60.0f;
    Loco(3).SetState(LOCO_State(LOCO_STRIDE));
    Loco(3).plannedHeading = g_Angle0;
    Loco(3).turn = g_Angle0;
  }
  static LocoAnimNode& Node() { return *LOCO_GetAnimNode(3); }
  static CLocomotionStateBase* Stride_() { return LOCO_State(LOCO_STRIDE); }
};

// Buckets are 5 wide and held within 0 to 7: 12 / 5 is 2.4 and gives 2, 90 gives 7, and a negative
// speed gives 0. The scan over ids 390 to 450 also catches neighbours wrongly taken for a glide or
// a stop.
TEST(SkatingTables, SpeedBucketsGlideAndStopAnimations) {
  const struct {
    float speed;
    int bucket;
  } rows[] = {{0.0f, 0}, {4.99f, 0}, {5.0f, 1}, {12.0f, 2}, {34.99f, 6}, {35.0f, 7}, {90.0f, 7}, {-3.0f, 0}};
  for (const auto& row : rows) EXPECT_EQ(TURN_SpeedBucket(row.speed), row.bucket) << row.speed;
  for (int id = 390; id <= 450; ++id) {
    EXPECT_EQ(LOCO_IsGlideAnim(id), id == 397 || id == 447 || id == 448) << id;
    EXPECT_EQ(LOCO_IsStopAnim(id), id >= 393 && id <= 396) << id;
  }
}

// Strides are counted by Transition, one a call while the speed is high enough. At 29 the count
// stays at 6: slowing down adds none but does not reset it either.
TEST_F(Stride, AStriderAtThirtyOneGainsAStrideEachStep) {
  Start(31.0f);
  ASSERT_TRUE(Loco(3).InState(LOCO_STRIDE));
  EXPECT_EQ(CStrideState::StrideCount(3), 0);
  for (int step = 1; step <= 6; ++step) {
    Stride_()->Transition(Loco(3));
    EXPECT_EQ(CStrideState::StrideCount(3), step);
  }
  Traj(3).SetSpeed(29.0f);
  Stride_()->Transition(Loco(3));
  EXPECT_EQ(CStrideState::StrideCount(3), 6) << "below stride speed";
}

// The first Transition lets the state see the maximum of 40, the second sees it fall to 30. From
// 40 at one percent a step, 19 steps leave 33.05 and 20 leave 32.72, so the twentieth is the first
// within 3 of the new maximum.
TEST_F(Stride, AMaximumDroppingByTenSlowsTheStrideOnePercentAStepAtSevenTenths) {
  Start(40.0f);
  Tact(3).fields.maxSpeed = 40.0f;
  Stride_()->Transition(Loco(3));
  Tact(3).fields.maxSpeed = 30.0f;
  Stride_()->Transition(Loco(3));
  ASSERT_TRUE(CStrideState::IsSlowingDown(3));
  float expected = 40.0f;
  int steps = 0;
  while (CStrideState::IsSlowingDown(3) && steps < 100) {
    Stride_()->Move(Loco(3));
    expected *= 0.99f;
    EXPECT_FLOAT_EQ(Traj(3).Speed(), expected) << steps;
    // The node's speed divides the frames of a step, so 1 / 0.7 plays the stride slower, at seven
    // tenths.
    EXPECT_FLOAT_EQ(Node().speed, 1.0f / 0.7f);
    Stride_()->Transition(Loco(3));
    ++steps;
  }
  EXPECT_LE(Traj(3).Speed(), 33.0f);
  // Dividing by 0.99 gives back the speed one step earlier, which must still have been above the
  // limit.
  EXPECT_GT(Traj(3).Speed() / 0.99f, 33.0f) << "it stops at the first step within 3 of the maximum";
  // The playing rate is set by Move, so it takes one more call after the slow-down has ended to
  // return to 1.
  Stride_()->Move(Loco(3));
  EXPECT_FLOAT_EQ(Node().speed, 1.0f);
}

// The playing stride 35 has its push-off at frame 13, so at 12 the wanted 39 must wait and at 13
// it may start. It does not start from 0 but at its own matching push-off frame plus one, handed
// over in the first scratch word.
TEST_F(Stride, AWantedStrideStartsOnlyAtThePushOffFrameOfItsList) {
  Start(20.0f);
  Tact(3).fields.speedMode = SPEED_SPRINT;  // not near, outside the zone: 39
  ACTION_GetState(3)->flags &= ~ACTION_NEAR_PLAY;
  Node().animation = 35;
  Node().endTime = 30.0f;
  Node().currentTime = 12.0f;
  EXPECT_EQ(static_cast<CLocomotionState*>(Stride_())->GetAnimation(Loco(3)), 35);
  Node().currentTime = 13.0f;
  EXPECT_EQ(static_cast<CLocomotionState*>(Stride_())->GetAnimation(Loco(3)), 39);
  EXPECT_EQ(Loco(3).scratch[0], 12.0f) << "list R's frame 11, plus one";
  // The recovery strides asked for by the turn word come first and consume it.
  TURN_SetWord(3, 4);
  EXPECT_EQ(static_cast<CLocomotionState*>(Stride_())->GetAnimation(Loco(3)), 449);
  EXPECT_EQ(Loco(3).blendValue, 9.0f);
  // Asking for the animation is not a pure query: it used up the word, so a second call would not
  // give the recovery stride again.
  EXPECT_EQ(TURN_GetWord(3), 0);
}

// The same reversal has two answers, by the room at the boards. At 31 each Transition adds a
// stride, so five calls build the count the case needs. A user's change is only requested by the
// first call, while the computer player in the next test changes state within one.
TEST_F(Stride, AUserReversingAfterFiveStridesTurnsNearTheBoardsAndStopsInMidIce) {
  const float nearBoards = g_RinkExtents.halfWidth - 100.0f;
  for (float x : {nearBoards, 0.0f}) {
    Start(31.0f, x, 0.0f);
    Skating(3).canSkate.controller = 0;
    for (int i = 0; i < 5; ++i) Stride_()->Transition(Loco(3));
    ASSERT_EQ(CStrideState::StrideCount(3), 5);
    Loco(3).plannedHeading = g_Angle180;
    Loco(3).turn = g_Angle180;
    // Cleared so that the request read below comes from the reversal and not from the five
    // build-up calls.
    Loco(3).switchTarget = nullptr;
    Stride_()->Transition(Loco(3));
    EXPECT_EQ(Loco(3).switchTarget, LOCO_State(x > 0.0f ? LOCO_TURN : LOCO_STOP)) << x;
    EXPECT_TRUE(Loco(3).InState(LOCO_STRIDE)) << "requested, not yet entered";
  }
}

// A quarter turn to the right at 40 enters the turn in a single call. The word is -1 for the right
// and is written as the turn state is entered.
TEST_F(Stride, AComputerPlayerTurningSharplyAtSpeedTurnsAtOnce) {
  Start(40.0f);
  Loco(3).plannedHeading = g_Angle90;
  Loco(3).turn = g_Angle90;
  Stride_()->Transition(Loco(3));
  EXPECT_TRUE(Loco(3).InState(LOCO_TURN));
  EXPECT_EQ(TURN_GetWord(3), -1) << "the turn state took the side of the turn";
}

// The two kinds of stop end differently. Hockey stops such as 394 end by speed, at 5.3 or in a
// sprint 7.2, both inclusive. Others such as 602 end once the frames left fit in the blend: 30 -
// 24 = 6 does, 30 - 23.9 = 6.1 does not.
TEST_F(Stride, TurnAndStopQueries) {
  Loco(3).SetState(LOCO_State(LOCO_TURN));
  LocoAnimNode& node = Node();
  const struct {
    int animation;
    float frame;
    bool mayLeave;
  } turns[] = {{41, 0, true}, {44, 0, true}, {456, 20, false}, {457, 20, false}, {387, 3.9f, false}, {387, 4, true}};
  for (const auto& row : turns) {
    node.animation = row.animation;
    node.currentTime = row.frame;
    EXPECT_EQ(CTurnState::MayLeave(Loco(3)), row.mayLeave) << row.animation << " at " << row.frame;
  }
  node.animation = 394;
  node.endTime = 30.0f;
  // Leaves 20 of 30 frames to play, so the stop is judged in the middle of its animation and the
  // speed decides.
  node.currentTime = 10.0f;
  const struct {
    int speedMode;
    float speed;
    bool finished;
  } stops[] = {{SPEED_NORMAL, 5.3f, true}, {SPEED_NORMAL, 5.4f, false}, {SPEED_SPRINT, 7.2f, true}, {SPEED_SPRINT, 7.3f, false}};
  for (const auto& row : stops) {
    Tact(3).fields.speedMode = row.speedMode;
    Traj(3).SetSpeed(row.speed);
    EXPECT_EQ(CStopState::IsFinished(Loco(3)), row.finished) << row.speedMode << " " << row.speed;
  }
  node.animation = 602;
  Loco(3).blendStart = 6.0f;
  node.currentTime = 23.9f;
  EXPECT_FALSE(CStopState::IsFinished(Loco(3)));
  node.currentTime = 24.0f;
  EXPECT_TRUE(CStopState::IsFinished(Loco(3)));
  // The target object ahead within 30 degrees.
  Place(3, 0, 0);
  Place(5, 0, 1000);
  Tact(3).targetObject = &Object(5);
  CAngle a;
  EXPECT_TRUE(CStopState::FacesTarget(Loco(3), &a));
  EXPECT_FLOAT_EQ(a.Value(), 0.0f);
  Place(5, 1000, 1000);
  // The angle is written even when the answer is no. The target is held as a pointer, so moving
  // player 5 is enough and no new target has to be set: (1000, 1000) is 45 degrees off, over the
  // limit of 30.
  EXPECT_FALSE(CStopState::FacesTarget(Loco(3), &a));
  EXPECT_NEAR(CAngle::Magnitude(a).Value(), kPi / 4.0f, 1e-5f);
}

// A sprint takes 39 in either zone unless he is near the play, where it is 37 outside and 36
// inside the attacking zone. Without a sprint 35 is the rule, and 40 replaces it only inside the
// zone and away from the play.
TEST_F(Stride, TheWantedStrideByZoneNearnessAndSprint) {
  // Team 0 attacks the -z end: z = -2000 is inside its attacking zone.
  const struct {
    float z;
    bool near, sprint;
    int animation;
  } rows[] = {{0, false, false, 35},     {0, true, false, 35},     {0, false, true, 39},     {0, true, true, 37},
              {-2000, false, false, 40}, {-2000, true, false, 35}, {-2000, false, true, 39}, {-2000, true, true, 36}};
  for (const auto& row : rows) {
    Start(20.0f, 0.0f, row.z);
    Tact(3).fields.speedMode = row.sprint ? SPEED_SPRINT : SPEED_NORMAL;
    ActionState& action = *ACTION_GetState(3);
    action.flags = row.near ? (action.flags | ACTION_NEAR_PLAY) : (action.flags & ~ACTION_NEAR_PLAY);
    Node().animation = 378;  // a glide hands over to any stride at once
    EXPECT_EQ(static_cast<CLocomotionState*>(Stride_())->GetAnimation(Loco(3)), row.animation)
        << row.z << " near " << row.near << " sprint " << row.sprint;
  }
  Start(20.0f);
  // The kind outweighs zone, nearness and sprint. It is set back below because the handle belongs
  // to a skater.
  static_cast<tCanSkate&>(Object(3)).fields.kind = AI_KIND_REFEREE;
  EXPECT_EQ(static_cast<CLocomotionState*>(Stride_())->GetAnimation(Loco(3)), 406);
  static_cast<tCanSkate&>(Object(3)).fields.kind = AI_KIND_SKATER;
}

// Braking is the glide's 1.8 times a factor of the animation: 393 at 50 takes 3.6 and leaves 46.4.
// Move applies this once a call, so speed and factor can be checked together.
TEST_F(Stride, StopsBrakeByTheirAnimationAndHandOverWhenFinished) {
  Start(20.0f);
  Loco(3).SetState(LOCO_State(LOCO_STOP));
  const float glide = -1.8f;
  const struct {
    int animation;
    float speed;
    float factor;
  } rows[] = {{393, 50.0f, 2.0f}, {394, 44.0f, 1.06f}, {602, 30.0f, 1.3f}, {603, 50.0f, 1.3f}, {641, 30.0f, 0.83f}};
  for (const auto& row : rows) {
    Node().animation = row.animation;
    Traj(3).SetSpeed(row.speed);
    EXPECT_FLOAT_EQ(static_cast<CLocomotionState*>(LOCO_State(LOCO_STOP))->GetBrakeAcceleration(Loco(3)), glide * row.factor)
        << row.animation;
    LOCO_State(LOCO_STOP)->Move(Loco(3));
    EXPECT_FLOAT_EQ(Traj(3).Speed(), row.speed + glide * row.factor) << row.animation;
  }
  // A hockey stop ends at 5.3: into a coast, even when told to stop.
  Node().animation = 393;
  Traj(3).SetSpeed(5.0f);
  Tact(3).fields.speedMode = SPEED_STOP;
  LOCO_State(LOCO_STOP)->Transition(Loco(3));
  EXPECT_TRUE(Loco(3).InState(LOCO_COAST));
  // Another stop told to stop glides once its blend covers the frames left.
  Loco(3).SetState(LOCO_State(LOCO_STOP));
  Node().animation = 641;
  // One frame is left, fewer than the blend, so this stop counts as finished although he may still
  // be moving. Told to stop, he then glides, where the hockey stop above goes to a coast.
  Node().currentTime = Node().endTime - 1.0f;
  LOCO_State(LOCO_STOP)->Transition(Loco(3));
  EXPECT_TRUE(Loco(3).InState(LOCO_GLIDE));
}

// The stopping lesson hears a user's stop once each frame he brakes.
TEST_F(Stride, AUsersSkaterBrakingInAStopTellsTheMatchEachFrame) {
  // Static so that the listener, a lambda without captures, can reach it. It outlives the test, so
  // it is emptied first in case the test is run again.
  static std::vector<int32_t> stops;
  stops.clear();
  EVENTS_Shutdown();
  ASSERT_TRUE(EVENTS_Init());
  EVENTS_Broadcaster()->AddListener(LOCO_USER_STOP_EVENT, [](const GameEvent& event) {
    // An event without a payload is noted as -1, so it fails the comparison below instead of
    // reading through a null pointer.
    stops.push_back(event.payload ? *static_cast<const int32_t*>(event.payload) : -1);
  }, 0);
  Start(30.0f);
  Loco(3).SetState(LOCO_State(LOCO_STOP));
  LOCO_State(LOCO_STOP)->Move(Loco(3));
  EXPECT_TRUE(stops.empty()) << "a computer player's stop is nobody's lesson";
  Skating(3).canSkate.controller = 0;
  LOCO_State(LOCO_STOP)->Move(Loco(3));
  LOCO_State(LOCO_STOP)->Move(Loco(3));
  // Two moves give two events, each carrying the skater's handle 3; the move made while he had no
  // user added none.
  EXPECT_EQ(stops, (std::vector<int32_t>{3, 3}));
  EVENTS_Shutdown();
}

// With standard handedness and the target to the right the first column applies, 396; changing
// either one gives 395, and changing both would give 396 again. Targets ahead, beside and behind
// have their own rows. Ahead or beside, a speed of 30 falls in a middle band, while 50 and the low
// speeds 5 and 8 share the other animations.
TEST_F(Stride, TheStopAnimationByAimSpeedSideAndNearness) {
  // Player 3 at the origin facing +z; the target object ahead, to the right
  // (+x), to the left or behind. j = standard handedness XOR the target on the
  // left side picks the column.
  const struct {
    bool standard;
    float tx, tz;
    float speed;
    int animation;
  } rows[] = {{true, 0, 1000, 30, 643},     {false, 0, 1000, 30, 641},    {true, 0, 1000, 50, 644},
              {true, 0, 1000, 8, 644},      {true, 100, -1000, 30, 396},  {true, -100, -1000, 30, 395},
              {false, 100, -1000, 30, 395}, {true, 1000, 100, 30, 400},   {true, -1000, 100, 30, 398},
              {true, 1000, 100, 50, 603},   {true, -1000, 100, 5, 602},   {false, 1000, 100, 50, 602}};
  for (const auto& row : rows) {
    uint32_t& flags = g_GameSetup.data.teams[0].players[3].flags;
    // Bit 30 clear means standard handedness, set means the other.
    flags = row.standard ? flags & ~(1u << 30) : flags | (1u << 30);
    Start(row.speed);
    Place(3, 0, 0);
    Traj(3).SetSpeed(row.speed);
    Place(5, row.tx, row.tz);
    Tact(3).targetObject = &Object(5);
    ACTION_GetState(3)->flags &= ~ACTION_NEAR_PLAY;
    EXPECT_EQ(static_cast<CLocomotionState*>(LOCO_State(LOCO_STOP))->GetAnimation(Loco(3)), row.animation)
        << row.standard << " " << row.tx << "," << row.tz << " at " << row.speed;
  }
  // Near the play the hockey stop turned away takes the near column.
  g_GameSetup.data.teams[0].players[3].flags &= ~(1u << 30);
  Place(5, 100, -1000);
  ACTION_GetState(3)->flags |= ACTION_NEAR_PLAY;
  // The same place and handedness gave 396 away from the play, so the near flag alone changes the
  // answer to 394.
  EXPECT_EQ(static_cast<CLocomotionState*>(LOCO_State(LOCO_STOP))->GetAnimation(Loco(3)), 394);
}

// One move adds twice the boosted acceleration from a standstill and turns a fifth of the way to
// the target: 0.2 of 90 degrees is 18. Holding the puck changes the animation from 605 to 604.
TEST_F(Stride, SkatingOffPushesTwiceTheAccelerationTowardTheTarget) {
  Place(3, 0, 0);
  Tact(3).SetTarget(1000, 0, 0);  // a quarter turn to the right
  // Run before the state is entered, so that the state works from the new target.
  Tact(3).Update();
  Loco(3).SetState(LOCO_State(LOCO_SKATE_OFF));
  EXPECT_EQ(Node().animation, 605);
  const float accel = Tact(3).fields.acceleration * 1.3f;
  LOCO_State(LOCO_SKATE_OFF)->Move(Loco(3));
  EXPECT_FLOAT_EQ(Traj(3).Speed(), 2.0f * accel);
  EXPECT_NEAR(Traj(3).Heading().Value(), 0.2f * kPi / 2.0f, 1e-5f);
  AI_GetPuck()->SetOwner(3);
  SKATER_SetCarrier(SKATER_Get(3));
  EXPECT_EQ(static_cast<CLocomotionState*>(LOCO_State(LOCO_SKATE_OFF))->GetAnimation(Loco(3)), 604);
  SKATER_ReleasePuck();
  AI_GetPuck()->SetOwner(AI_HANDLE_NONE);
  // A target on his own spot makes him arrived. The first Transition then requests the idle and
  // the second enters it.
  Tact(3).SetTarget(Traj(3).Position().x, 0, Traj(3).Position().z);
  Loco(3).switchTarget = nullptr;
  LOCO_State(LOCO_SKATE_OFF)->Transition(Loco(3));
  LOCO_State(LOCO_SKATE_OFF)->Transition(Loco(3));
  EXPECT_TRUE(Loco(3).InState(LOCO_IDLE)) << "arrived, two requests in a row";
}

class Turn : public Stride {
 protected:
  // Handle 3 at (x, 0) heading and facing +z at the speed, wanting the turn.
  // Far from the puck, the target set in the wanted direction, so that the
  // state's own plan finds the turn.
  void Enter(float x, float speed, float turnDegrees) {
    const float z = -2500.0f;
    Start(speed, x, z);
    const float a = Degrees(turnDegrees);
    // Heading 0 is +z and 90 degrees is +x, so the sine goes to x and the cosine to z: a turn of
    // 90 puts the target 2000 to his right, level with him.
    Tact(3).SetTarget(x + 2000.0f * std::sin(a), 0, z + 2000.0f * std::cos(a));
    Loco(3).SetState(LOCO_State(LOCO_TURN));
  }
};

// A right turn writes word -1 and a positive rate, a left turn 1 and a negative one. 40 degrees
// either way gets a crossover, 43 or 44; 100 degrees gets a wide turn, 387 or 388, which near the
// boards becomes 456 or 457.
TEST_F(Turn, TheTurnTakesItsSideAndItsAnimationByTurnHandednessAndPlace) {
  const float boards = g_RinkExtents.halfWidth - 100.0f;
  const struct {
    float x;
    float degrees;
    int word;
    float rate;
    int animation;
  } rows[] = {{0, 40, -1, 0.18f, 44},          {0, 320, 1, -0.18f, 43},     {0, 100, -1, 0.18f, 388},
              {0, 260, 1, -0.18f, 387},        {boards, 100, -1, 0.18f, 457}, {boards, 260, 1, -0.18f, 456}};
  for (const auto& row : rows) {
    Enter(row.x, 20.0f, row.degrees);
    EXPECT_EQ(TURN_GetWord(3), row.word) << row.degrees;
    EXPECT_NEAR(CAngle::Magnitude(Traj(3).state.turnRate).Value(), 0.18f, 1e-6f);
    // Angles wrap, so a rate of -0.18 reads as about 6.10, above pi. The side is therefore checked
    // by this test and the size by Magnitude.
    EXPECT_EQ(Traj(3).state.turnRate.IsBelowPi(), row.rate > 0.0f) << row.degrees;
    EXPECT_EQ(Node().animation, row.animation) << row.x << " " << row.degrees;
  }
}

// The share is taken of the turn still left, so steps shrink: 0.1 of 100 is 10, then 0.1 of the
// remaining 90 is 9. Speed stays at 12 until the node carries the braking flag, then drops to
// 11.64 in one move.
TEST_F(Turn, AWideTurnTakesItsShareOfTheTurnLeftAndBrakesByTheSpeedBucket) {
  Enter(0.0f, 12.0f, 100.0f);  // bucket 2: share 0.1, braking 0.97
  ASSERT_EQ(Node().animation, 388);
  LOCO_State(LOCO_TURN)->Move(Loco(3));
  EXPECT_NEAR(Traj(3).Heading().Value(), Degrees(10.0f), 1e-5f);
  EXPECT_FLOAT_EQ(Traj(3).Speed(), 12.0f);
  Node().flags |= LOCO_NODE_BRAKING;
  LOCO_State(LOCO_TURN)->Move(Loco(3));
  EXPECT_NEAR(Traj(3).Heading().Value(), Degrees(10.0f + 9.0f), 1e-5f);
  EXPECT_FLOAT_EQ(Traj(3).Speed(), 12.0f * 0.97f);
  Enter(0.0f, 22.0f, 100.0f);  // bucket 4: share 0.07
  LOCO_State(LOCO_TURN)->Move(Loco(3));
  EXPECT_NEAR(Traj(3).Heading().Value(), Degrees(7.0f), 1e-5f);
}

// A true answer keeps the crossover. Passing frame 10 does not end it by itself: the wanted
// heading must also have changed sides, here to 330 degrees, which is 30 to the left. At 9.5 the
// crossing is not reached yet.
TEST_F(Turn, ACrossoverReversedAtItsCrossingFrameEndsWithWordFive) {
  Enter(0.0f, 20.0f, 40.0f);
  ASSERT_EQ(Node().animation, 44);
  Node().currentTime = 9.5f;  // before the crossing at 10
  EXPECT_TRUE(LOCO_State(LOCO_TURN)->CheckAnimation(Loco(3)));
  Node().currentTime = 10.0f;
  EXPECT_TRUE(LOCO_State(LOCO_TURN)->CheckAnimation(Loco(3))) << "still wanted on the right";
  Loco(3).plannedHeading = CAngle(Degrees(330.0f));
  EXPECT_FALSE(LOCO_State(LOCO_TURN)->CheckAnimation(Loco(3)));
  EXPECT_EQ(TURN_GetWord(3), 5);
}

TEST_F(Turn, AComputerPlayerFacingAwayAtTheExitFrameStops) {
  Enter(0.0f, 20.0f, 100.0f);
  Node().currentTime = Node().endTime - 1.0f;  // the blend covers the frames left
  LOCO_State(LOCO_TURN)->Transition(Loco(3));
  EXPECT_TRUE(Loco(3).InState(LOCO_STOP));
  // Entered afresh, since the first case has left the turn state.
  Enter(0.0f, 20.0f, 100.0f);
  Loco(3).plannedHeading = CAngle(Degrees(60.0f));
  Node().currentTime = Node().endTime - 1.0f;
  LOCO_State(LOCO_TURN)->Transition(Loco(3));
  // Guards the premise of the second case: 20 must count as above the low speed, which holds while
  // the top speed is under 50.
  ASSERT_GT(20.0f, 0.4f * g_LocoSpeedLimits.topSpeed);
  EXPECT_TRUE(Loco(3).InState(LOCO_TURN)) << "under 85 degrees left above the low speed: the turn brakes on";
  EXPECT_NE(Node().flags & LOCO_NODE_BRAKING, 0u);
}

// The near flag is written after the coast is entered, so it affects what Animation answers
// afterwards and not the choice made on entry.
class Coast : public Stride {
 protected:
  // Handle 3 coasting at the speed from (0, -2500) toward a target at the turn.
  void Enter(float speed, float turnDegrees, bool near = false) {
    Start(speed, 0.0f, -2500.0f);
    const float a = Degrees(turnDegrees);
    Tact(3).SetTarget(2000.0f * std::sin(a), 0, -2500.0f + 2000.0f * std::cos(a));
    ActionState& action = *ACTION_GetState(3);
    Loco(3).SetState(LOCO_State(LOCO_COAST));
    action.flags = near ? (action.flags | ACTION_NEAR_PLAY) : (action.flags & ~ACTION_NEAR_PLAY);
  }
  // Asks for the animation without starting it, but the call still writes the start frame to the
  // first scratch word and the blend to blendValue.
  int Animation() { return static_cast<CLocomotionState*>(LOCO_State(LOCO_COAST))->GetAnimation(Loco(3)); }
};

// A small turn gives a glide, 447 or 448. Larger ones give a push-off for the side, 377 at 90
// degrees and 376 at 270, with other animations again at 150 and 210. The node is set to stride 35
// before each row, because a playing glide would be kept.
TEST_F(Coast, TheCoastAnimationByTurnNearnessAndHandedness) {
  const struct {
    float turn;
    bool near;
    int animation;
  } rows[] = {{10, false, 447}, {10, true, 448}, {90, false, 377}, {270, false, 376},
              {90, true, 375},  {150, false, 455}, {210, false, 454}, {210, true, 453}};
  for (const auto& row : rows) {
    Enter(20.0f, row.turn, row.near);
    Node().animation = 35;
    EXPECT_EQ(Animation(), row.animation) << row.turn << " near " << row.near;
  }
  // A glide animation already playing is kept from its frame.
  Enter(20.0f, 10.0f);
  Node().animation = 397;
  Node().currentTime = 7.0f;
  EXPECT_EQ(Animation(), 397);
  EXPECT_EQ(Loco(3).scratch[0], 7.0f);
  EXPECT_EQ(Loco(3).blendValue, 0.0f);
}

// Half of 60 is 30 and is taken as it is; half of 30 is 15 and is raised to 25.
TEST_F(Coast, ACoastRestartedFromAnotherStateTakesHalfTheSpeedAtLeast25) {
  for (float speed : {60.0f, 30.0f}) {
    Enter(speed, 10.0f);
    Loco(3).previous = LOCO_State(LOCO_STRIDE);
    Node().animation = 35;  // the coast wants a glide
    EXPECT_TRUE(LOCO_State(LOCO_COAST)->CheckAnimation(Loco(3)));
    EXPECT_FLOAT_EQ(Traj(3).Speed(), std::fmax(speed * 0.5f, 25.0f)) << speed;
    EXPECT_FALSE(LOCO_State(LOCO_COAST)->CheckAnimation(Loco(3))) << "once the coast is its own previous state";
  }
}

// Two frames into the coast the wanted heading lies 105 degrees from his own, and one call is
// enough to enter the glide.
TEST_F(Coast, AComputerPlayerEarlyInACoastThatNoLongerLeadsHisWayGlides) {
  Enter(20.0f, 10.0f);
  Node().currentTime = 2.0f;
  Loco(3).plannedHeading = CAngle(Degrees(10.0f + 95.0f));
  LOCO_State(LOCO_COAST)->Transition(Loco(3));
  EXPECT_TRUE(Loco(3).InState(LOCO_GLIDE));
}

// The answer depends on the animation the coast would choose: at 10 degrees a glide, so not slow,
// at 100 a push-off, so slow. Finding out goes through a choice that writes the first scratch
// word, which the running turn uses as its start offset, so it must come back unchanged.
TEST_F(Coast, InATurnWhoseCoastWouldGlideTheCoastIsNotSlow) {
  Start(20.0f, 0.0f, -2500.0f);
  EXPECT_TRUE(CCoastState::IsSlowCoast(Loco(3))) << "striding below 25";
  Loco(3).SetState(LOCO_State(LOCO_TURN));
  Loco(3).turn = CAngle(Degrees(10.0f));  // the coast would glide
  const float offset = Loco(3).scratch[0];
  EXPECT_FALSE(CCoastState::IsSlowCoast(Loco(3)));
  EXPECT_EQ(Loco(3).scratch[0], offset) << "asking the coast leaves the turn's start offset";
  Loco(3).turn = CAngle(Degrees(100.0f));
  EXPECT_TRUE(CCoastState::IsSlowCoast(Loco(3)));
  // The limit is exclusive: exactly 25 is no longer slow.
  Traj(3).SetSpeed(25.0f);
  EXPECT_FALSE(CCoastState::IsSlowCoast(Loco(3)));
}

}  // namespace
