// Backward skating and the pivots: slowing in time, the turn into backward
// skating, the pivot turn's set-up at frame 5, the pivot exit, turning around.
#include "cmn/ai/locomotion/backward_states.h"

#include <gtest/gtest.h>

#include <cmath>

#include "../motion_fixture.h"

namespace {

// Enter gives the skater his place, speed and target before it sets the state, so that a state
// which reads them on entry finds them ready. The target lies 3000 ahead of him, straight up the
// ice, which leaves no turn unless a test sets one by hand.
class Backward : public MotionWorld {
 protected:
  // Handle 3 at the origin heading and facing +z at the speed, in the state.
  void Enter(LocoStateId state, float speed, int speedMode = SPEED_NORMAL) {
    Place(3, 0, -2500);
    Traj(3).SetSpeed(speed);
    Tact(3).SetTarget(0, 0, 500);
    Tact(3).fields.speedMode = speedMode;
    Loco(3).SetState(LOCO_State(state));
  }
  static LocoAnimNode& Node() { return *LOCO_GetAnimNode(3); }
};

// Braking takes 3.06 a step down to 5, or to 7 in a sprint: 25 needs 20 / 3.06 = 6.54 frames and
// is in time, while a sprint from 20.36 needs 4.37 and is not. Below the end speed the answer is
// -1, exactly at it 0, and both count as not in time.
TEST_F(Backward, TheBackwardStopSlowsInTimeOnlyOverAThirdOfItsFrames) {
  const struct {
    float speed;
    int speedMode;
    float frames;
    bool inTime;
  } rows[] = {{8.06f, SPEED_NORMAL, 1.0f, false}, {25.0f, SPEED_NORMAL, 20.0f / 3.06f, true},
              {4.9f, SPEED_NORMAL, -1.0f, false}, {6.9f, SPEED_SPRINT, -1.0f, false},
              {5.0f, SPEED_NORMAL, 0.0f, false},  {20.36f, SPEED_SPRINT, 13.36f / 3.06f, false}};
  for (const auto& row : rows) {
    Enter(LOCO_GLIDE, row.speed, row.speedMode);
    EXPECT_NEAR(CBackwardStopState::FramesToSlow(Loco(3)), row.frames, 1e-4f) << row.speed;
    EXPECT_EQ(CBackwardStopState::CanSlowInTime(Loco(3)), row.inTime) << row.speed;
  }
}

TEST_F(Backward, ThePivotIntoBackwardSkatingSlowsTo18Or25) {
  Enter(LOCO_GLIDE, 17.9f);
  EXPECT_EQ(CPivotToBackwardState::FramesToSlow(Loco(3)), -1.0f);
  EXPECT_FALSE(CPivotToBackwardState::CanSlowInTime(Loco(3)));
  Enter(LOCO_GLIDE, 30.0f);  // speed mode 2 brakes 1.8 a step: 12 / 1.8 frames
  EXPECT_NEAR(CPivotToBackwardState::FramesToSlow(Loco(3)), 12.0f / 1.8f, 1e-4f);
  EXPECT_TRUE(CPivotToBackwardState::CanSlowInTime(Loco(3)));
  Enter(LOCO_GLIDE, 30.0f, SPEED_SPRINT);  // to 25: 5 / 1.8 frames, 0.25 of 11
  EXPECT_FALSE(CPivotToBackwardState::CanSlowInTime(Loco(3)));
}

// 350 degrees is ten to the left, so the two passes differ in side alone. The request is cleared
// before each call, since one left from the first pass would hide a refusal in the second.
TEST_F(Backward, TheTurnIntoBackwardSkatingHandsToTheStrideOnlyForASmallTurnToTheRight) {
  for (float degrees : {10.0f, 350.0f}) {
    Enter(LOCO_TURN_TO_BACKWARD, 20.0f);
    Node().currentTime = 0.0f;
    Loco(3).turn = CAngle(Degrees(degrees));
    Traj(3).state.facing = Traj(3).state.heading;
    Loco(3).switchTarget = nullptr;
    LOCO_State(LOCO_TURN_TO_BACKWARD)->Transition(Loco(3));
    EXPECT_EQ(Loco(3).switchTarget, degrees < 180.0f ? LOCO_State(LOCO_STRIDE) : nullptr) << degrees;
  }
}

// The turn is shared evenly over n moves, n being the whole end frame less 4. With an end frame of
// 30, n is 26 and a move turns about 3.46 degrees. The move at frame 5 both fixes the rate and
// takes the first share, which is why the loop makes n - 1 further moves.
TEST_F(Backward, ThePivotTurnWaitsFourFramesThenTurnsToArriveAtItsEnd) {
  Enter(LOCO_PIVOT_TURN, 5.0f);
  Loco(3).plannedHeading = CAngle(Degrees(90.0f));
  LocoAnimNode& node = Node();
  ASSERT_TRUE(node.animation == 391 || node.animation == 392);
  const float heading = Traj(3).Heading().Value();
  for (float frame : {0.0f, 2.0f, 4.9f}) {
    node.currentTime = frame;
    LOCO_State(LOCO_PIVOT_TURN)->Move(Loco(3));
    EXPECT_EQ(Traj(3).Heading().Value(), heading) << frame;
  }
  node.currentTime = 5.0f;
  LOCO_State(LOCO_PIVOT_TURN)->Move(Loco(3));
  const float n = std::floor(node.endTime) - 4.0f;
  EXPECT_NEAR(Traj(3).state.turnRate.Value(), Degrees(90.0f) / n, 1e-5f);
  EXPECT_NEAR(Traj(3).Heading().Value(), Degrees(90.0f) / n, 1e-5f);
  // n - 1 more steps reach the wanted heading.
  for (int i = 1; i < static_cast<int>(n); ++i) {
    node.currentTime = 6.0f + static_cast<float>(i);
    LOCO_State(LOCO_PIVOT_TURN)->Move(Loco(3));
  }
  EXPECT_NEAR(Traj(3).Heading().Value(), Degrees(90.0f), 1e-4f);
}

// The turn is left at frame 7 to show that the exit does not inherit the running frame.
TEST_F(Backward, ThePivotExitStartsAtItsFirstFrame) {
  Enter(LOCO_PIVOT_TURN, 5.0f);
  Node().currentTime = 7.0f;
  Loco(3).SetState(LOCO_State(LOCO_PIVOT_EXIT));
  EXPECT_TRUE(Node().animation == 458 || Node().animation == 459);
  EXPECT_EQ(Node().currentTime, 0.0f);
}

// 314 degrees is 46 to the left, so the limit holds on both sides. A wish to go on backward
// refuses even a quarter turn.
TEST_F(Backward, TurningAroundNeedsABackwardStateAForwardWishAndFortyFiveDegrees) {
  Enter(LOCO_BACKWARD_STRIDE, 10.0f);
  const struct {
    float turn;
    bool backward;
    bool can;
  } rows[] = {{46.0f, false, true}, {44.0f, false, false}, {314.0f, false, true}, {90.0f, true, false}};
  for (const auto& row : rows) {
    Loco(3).turn = CAngle(Degrees(row.turn));
    Tact(3).fields.skatingBackward = row.backward ? 1 : 0;
    EXPECT_EQ(LOCO_CanTurnAround(Loco(3)), row.can) << row.turn << " " << row.backward;
  }
  Loco(3).SetState(LOCO_State(LOCO_STRIDE));
  Loco(3).turn = CAngle(Degrees(90.0f));
  Tact(3).fields.skatingBackward = 0;
  EXPECT_FALSE(LOCO_CanTurnAround(Loco(3))) << "a forward state answers 0";
}

}  // namespace
