/*
 * Checks how a trajectory and its controller are linked, stepped and placed for drawing. A
 * controller attaches to a trajectory, Evaluate moves its state by one step, StorePrevious copies
 * that state aside, and EvaluatePath builds the world matrix from both according to how far the
 * render clock is from the simulation clock. Either side may be detached, taken over or destroyed
 * first, and the other must not keep a stale pointer. Velocities and accelerations are per step,
 * not per second.
 */
#include "anim/trajectory/trajectory.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/runtime/game_timer.h"

namespace {

// Length of one simulation step in clock ticks; both clocks get it, so their difference divided by
// 330 is a number of steps.
constexpr int32_t kStepTicks = 330;

// Counts the calls of the two virtual hooks, which shows whether a detach really happened or was
// skipped.
class CountingController : public CTrajectoryController {
 public:
  void OnDetach() override { ++detaches; }
  void OnStorePrevious() override { ++hooks; }
  int detaches = 0;
  int hooks = 0;
};

// The matrix is 16 floats in rows of 4: rows 0 to 2 are the turned axes and row 3 is the position.
const float* Row(const CTrajectory& t, int row) { return t.world.m + 4 * row; }

void ExpectRow(const float* row, float x, float y, float z) {
  EXPECT_NEAR(row[0], x, 1e-5f);
  EXPECT_NEAR(row[1], y, 1e-5f);
  EXPECT_NEAR(row[2], z, 1e-5f);
}

TEST(Trajectory, ResetKeepsThePositionOrderAndLeavesQuaternionModeWithAngularOrderTwo) {
  // The fields are first set away from their reset values, so that each check shows a change, or
  // for the position order, that it was kept.
  CTrajectory t;
  t.positionOrder = 1;
  t.angularOrder = 0;
  t.orientationMode = kTrajectoryHeading;
  t.keys[0] = {5, 6, 7, 1};
  t.angles[0] = CAngle(1.0f);
  t.dirty = 0;
  t.Reset();
  EXPECT_EQ(t.positionOrder, 1);
  EXPECT_EQ(t.angularOrder, 2);
  EXPECT_EQ(t.orientationMode, kTrajectoryQuaternion);
  EXPECT_EQ(t.dirty, 1);
  EXPECT_EQ(t.keys[0].x, 0.0f);
  EXPECT_EQ(t.keys[0].w, 1.0f);
  // The stored previous state is reset as well, with w = 1 so that its keys remain points.
  EXPECT_EQ(t.previousKeys[2].w, 1.0f);
  EXPECT_EQ(t.angles[0].Value(), 0.0f);
  ExpectRow(Row(t, 3), 0, 0, 0);
  ExpectRow(Row(t, 0), 1, 0, 0);
}

TEST(Trajectory, AttachingTwiceChangesNothingAndTakingAnotherControllersTrajectoryDisablesIt) {
  CTrajectory t;
  CountingController first, second;
  first.Attach(&t);
  EXPECT_EQ(first.enabled, 1);
  EXPECT_EQ(t.enabled, 1);
  EXPECT_EQ(t.controller, &first);
  // A marker: attaching the same pair again must return early and leave it, while a real attach
  // sets the time back to 0.
  t.time = 99;
  first.Attach(&t);
  EXPECT_EQ(t.time, 99);
  EXPECT_EQ(first.detaches, 0);

  // Taking over detaches the first controller fully, with its hook called and its pointer cleared,
  // so that it can't go on moving a trajectory it no longer owns.
  second.Attach(&t);
  EXPECT_EQ(first.detaches, 1);
  EXPECT_EQ(first.enabled, 0);
  EXPECT_EQ(first.trajectory, nullptr);
  EXPECT_EQ(t.controller, &second);
  EXPECT_EQ(second.enabled, 1);
  EXPECT_EQ(t.enabled, 1);
  EXPECT_EQ(t.time, 0);
}

TEST(Trajectory, ATrajectoryLeftBehindDoesNotDetachItsControllersNewOne) {
  CTrajectory left, taken;
  CountingController controller;
  controller.Attach(&left);
  controller.Attach(&taken);
  // The controller now belongs to the other trajectory, so this may clear only its own side of the
  // link.
  left.DetachController();
  EXPECT_EQ(controller.trajectory, &taken);
  EXPECT_EQ(controller.enabled, 1);
  EXPECT_EQ(controller.detaches, 0);
  EXPECT_EQ(left.controller, nullptr);
}

TEST(Trajectory, DetachingAndDestroyingUnlinkBothSides) {
  CountingController controller;
  {
    CTrajectory t;
    controller.Attach(&t);
    t.DetachController();
    EXPECT_EQ(controller.detaches, 1);
    EXPECT_EQ(t.enabled, 0);
    EXPECT_EQ(t.dirty, 1);
    // Attached again so that the end of the scope destroys a trajectory still in use; its
    // destructor must clear the controller's pointer.
    controller.Attach(&t);
  }
  EXPECT_EQ(controller.trajectory, nullptr);
  CTrajectory t;
  {
    // The same the other way round: the controller goes first, and the trajectory must not keep
    // pointing to it.
    CountingController gone;
    gone.Attach(&t);
  }
  EXPECT_EQ(t.controller, nullptr);
}

TEST(Trajectory, EvaluateIntegratesPositionWithAcceleration) {
  CTrajectory t;
  CountingController c;
  c.Attach(&t);
  t.positionOrder = 2;
  t.keys[0] = {10, 0, 0, 1};
  t.keys[1] = {1, 0, 0, 1};
  t.keys[2] = {2, 0, 0, 1};
  // Position gains the velocity and half the acceleration, 10 + 1 + 1 = 12, and then velocity
  // gains the acceleration, 1 + 2 = 3.
  c.Evaluate();
  EXPECT_FLOAT_EQ(t.keys[0].x, 12.0f);
  EXPECT_FLOAT_EQ(t.keys[1].x, 3.0f);
  EXPECT_FLOAT_EQ(t.keys[0].w, 1.0f);
  EXPECT_FLOAT_EQ(t.keys[1].w, 1.0f);

  // With order 1 the acceleration is ignored: the position goes from 12 to 15 and the velocity
  // stays 3.
  t.positionOrder = 1;
  c.Evaluate();
  EXPECT_FLOAT_EQ(t.keys[0].x, 15.0f);
  EXPECT_FLOAT_EQ(t.keys[1].x, 3.0f);

  c.SetEnabled(false);
  c.Evaluate();
  EXPECT_FLOAT_EQ(t.keys[0].x, 15.0f);
}

TEST(Trajectory, EvaluateTurnsTheHeadingTheShortWayAndWraps) {
  CTrajectory t;
  CountingController c;
  c.Attach(&t);
  t.orientationMode = kTrajectoryHeading;
  t.angularOrder = 2;
  t.angles[0] = CAngle(0.1f);
  t.angles[1] = CAngle(-0.2f);  // turning the other way
  t.angles[2] = CAngle(-0.1f);
  // Rates must be read as signed angles. If -0.1 were taken as 2π - 0.1, halving it would put the
  // heading out by π, which wrapping can't undo.
  c.Evaluate();
  // 0.1 − 0.2 − 0.05 = −0.15, kept in [0, 2π)
  EXPECT_NEAR(t.angles[0].Value(), 2.0f * kPi - 0.15f, 1e-5f);
  EXPECT_NEAR(t.angles[1].Value(), 2.0f * kPi - 0.3f, 1e-5f);
}

TEST(Trajectory, EvaluateIntegratesTheQuaternionByTheAngularVelocity) {
  CTrajectory t;
  CountingController c;
  c.Attach(&t);
  // The mode is left at its default, so this rate turns the quaternion and the heading angles play
  // no part.
  t.angularOrder = 1;
  t.angularVelocity = {0.0f, 0.1f, 0.0f};
  c.Evaluate();
  // normalise((0, 0, 0, 1) + ½·(0, 0.1, 0, 0))
  const float length = std::sqrt(1.0f + 0.05f * 0.05f);
  EXPECT_NEAR(t.quaternion.y, 0.05f / length, 1e-6f);
  EXPECT_NEAR(t.quaternion.w, 1.0f / length, 1e-6f);
}

TEST(Trajectory, StorePreviousInHeadingModeMakesTheQuaternionAndCallsTheHook) {
  CTrajectory t;
  CountingController c;
  c.Attach(&t);
  t.orientationMode = kTrajectoryHeading;
  t.angularOrder = 1;
  t.positionOrder = 0;
  t.angles[0] = CAngle(kPi * 0.5f);
  t.angles[1] = CAngle(-0.25f);
  t.keys[0] = {1, 2, 3, 1};
  // Filled with nines to show that a key above the position order of 0 isn't stored.
  t.keys[1] = {9, 9, 9, 1};
  t.time = 40;
  c.StorePrevious();
  EXPECT_EQ(c.hooks, 1);
  // A heading is a turn about y, so the quaternion holds the sine and cosine of half the angle,
  // here π/4.
  EXPECT_NEAR(t.quaternion.y, std::sin(kPi * 0.25f), 1e-6f);
  EXPECT_NEAR(t.previousQuaternion.w, std::cos(kPi * 0.25f), 1e-6f);
  // The heading rate becomes a signed turn about y: -0.25 and not 2π - 0.25.
  EXPECT_NEAR(t.angularVelocity.y, -0.25f, 1e-6f);
  EXPECT_EQ(t.previousKeys[0].x, 1.0f);
  EXPECT_EQ(t.previousKeys[1].x, 0.0f);  // beyond the position order: not copied
  EXPECT_EQ(t.previousTime, 40);
  EXPECT_EQ(t.dirty, 0);

  // Heading π/2 faces +x: the z axis turns onto x.
  t.timeStep = 5;
  // Advance adds the time step, 40 + 5 = 45, and the matrix then shows the stored position and
  // heading.
  c.Advance();
  ExpectRow(Row(t, 2), 1, 0, 0);
  ExpectRow(Row(t, 3), 1, 2, 3);
  EXPECT_EQ(t.time, 45);
}

TEST(Trajectory, CopyFromKeepsItsOwnControllerLink) {
  CTrajectory a, b;
  CountingController c;
  c.Attach(&a);
  b.keys[0] = {4, 5, 6, 1};
  b.timeStep = 7;
  b.orientationMode = kTrajectoryHeading;
  // Everything but the link is copied, the enabled flag included. The source was never attached,
  // so the copy ends up disabled though it still has its controller.
  a.CopyFrom(b);
  EXPECT_EQ(a.controller, &c);
  EXPECT_EQ(a.keys[0].y, 5.0f);
  EXPECT_EQ(a.timeStep, 7);
  EXPECT_EQ(a.enabled, 0);
  a.CopyFrom(a);
  EXPECT_EQ(a.keys[0].y, 5.0f);
}

TEST(Trajectory, ControllerNamesKeepSevenCharacters) {
  CountingController c;
  EXPECT_STREQ(c.name, "DFLTCTL");
  c.SetName("RP_TRAJ");
  EXPECT_STREQ(c.name, "RP_TRAJ");
  // Fourteen characters are cut to seven and still terminated, while the name before fits exactly.
  c.SetName("PUCKTRAJECTORY");
  EXPECT_STREQ(c.name, "PUCKTRA");
  c.Reset();
  EXPECT_STREQ(c.name, "DFLTCTL");
}

// Render-time placement by how many steps the render clock is ahead.
struct PathCase {
  const char* what;
  int32_t renderTicksAhead;
  // A negative value means that the rotation isn't checked for this case.
  float x;         // expected position x
  float rotationY; // expected quaternion-mode rotation: sin of half the turn about y
};

TEST(Trajectory, EvaluatePathPlacesBetweenAndBeyondSteps) {
  // Previous step at x = 0 facing 0; now at x = 10 turned 0.2 rad about y;
  // velocity 4 a step and ω 0.1 rad a step about y.
  const float turned = std::sin(0.1f);
  // Quaternions hold half angles, so a turn of 0.2 has y = sin(0.1), and halfway there y =
  // sin(0.05).
  const PathCase cases[] = {
      {"6 steps ahead: the current state", 6 * kStepTicks, 10.0f, turned},
      {"exactly in step: the current state", 0, 10.0f, turned},
      {"1.5 steps ahead: extrapolated", 3 * kStepTicks / 2, 16.0f, -1.0f},
      {"half a step behind: halfway from the previous", -kStepTicks / 2, 5.0f, std::sin(0.05f)},
      {"2 steps behind: the previous state", -2 * kStepTicks, 0.0f, 0.0f},
  };
  // Extrapolation adds 4 a step, so 495 ticks, or 1.5 steps, give 10 + 6 = 16. Too far ahead, at 6
  // steps, it is given up for the current state, and a step or more behind it stops at the
  // previous state.
  for (const PathCase& k : cases) {
    SCOPED_TRACE(k.what);
    CTrajectory t;
    CountingController c;
    CValueClock simulation, render;
    simulation.SetRate(9900, kStepTicks);
    render.SetRate(9900, kStepTicks);
    // Ten steps in, so the render clock stays above zero even when set two steps behind.
    simulation.SetTime(3300);
    render.SetTime(3300 + k.renderTicksAhead);
    c.Attach(&t);
    c.SetClocks(&simulation, &render);
    t.positionOrder = 1;
    t.angularOrder = 1;
    t.keys[0] = {10, 0, 0, 1};
    t.keys[1] = {4, 0, 0, 1};
    t.previousKeys[0] = {0, 0, 0, 1};
    t.quaternion = TRAJ_HeadingQuaternion(0.2f);
    t.previousQuaternion = {0, 0, 0, 1};
    t.angularVelocity = {0.0f, 0.1f, 0.0f};
    c.EvaluatePath();
    EXPECT_NEAR(Row(t, 3)[0], k.x, 1e-4f);
    if (k.rotationY >= 0.0f) {
      Vector4 q;
      q.FromMatrix4(t.world);
      // A matrix gives the same rotation for q and -q, so the sign of y is dropped.
      EXPECT_NEAR(std::fabs(q.y), k.rotationY, 1e-4f);
    }
    EXPECT_EQ(t.keys[0].x, 10.0f);  // the state itself is not changed
  }
}

TEST(Trajectory, EvaluatePathExtrapolatesWithAccelerationAndHeading) {
  CTrajectory t;
  CountingController c;
  CValueClock simulation, render;
  simulation.SetRate(9900, kStepTicks);
  render.SetRate(9900, kStepTicks);
  // The simulation clock is left at its start, so the render clock is two steps ahead.
  render.SetTime(2 * kStepTicks);
  c.Attach(&t);
  c.SetClocks(&simulation, &render);
  t.orientationMode = kTrajectoryHeading;
  t.positionOrder = 2;
  t.angularOrder = 2;
  t.keys[1] = {1, 0, 0, 1};
  t.keys[2] = {0, 0, 1, 1};
  t.angles[1] = CAngle(0.1f);
  t.angles[2] = CAngle(-0.05f);
  c.EvaluatePath();
  // 2·1 along x, ½·4·1 along z; heading 2·0.1 − ½·4·0.05 = 0.1
  ExpectRow(Row(t, 3), 2.0f, 0.0f, 2.0f);
  // Row 2 is the z axis turned by the heading h, which is (sin h, 0, cos h).
  ExpectRow(Row(t, 2), std::sin(0.1f), 0.0f, std::cos(0.1f));
}

TEST(Trajectory, EvaluatePathWithoutClocksUsesTheCurrentState) {
  CTrajectory t;
  CountingController c;
  c.Attach(&t);
  t.keys[0] = {3, 4, 5, 1};
  // With no clocks there is no step difference to blend or extrapolate by, so the position comes
  // straight from the first key.
  c.EvaluatePath();
  ExpectRow(Row(t, 3), 3, 4, 5);
}

}  // namespace
