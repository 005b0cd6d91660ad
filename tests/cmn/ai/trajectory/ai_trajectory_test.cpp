/*
 * Checks the controllers that drive an object's CTrajectory path: the simulation's own
 * trajectories, which turn speed and heading into velocity, position and a world matrix, and the
 * choreography controller, which borrows a path for a replay. A controller attaches to a path and
 * from then on writes its keys and matrix. The choreography controller takes over from the one
 * already attached and hands the path back on Detach. Angles are in radians; heading 0 runs along
 * +z and a quarter turn along +x.
 */
#include "cmn/ai/trajectory/ai_trajectory.h"
#include "cmn/ai/trajectory/choreo_trajectory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "platform/runtime/game_timer.h"

namespace {

constexpr float kDegree = 3.14159265f / 180.0f;

// Ground speed comes from x and z alone: a velocity of (0, 5, 0) has speed 0 and heading 0, and
// its y is kept.
TEST(AITrajectory, SpeedZeroLeavesTheGroundVelocityAtZeroWhateverTheHeading) {
  CNetTrajectory t(0, nullptr);
  for (float heading : {0.0f, 1.0f, 3.0f, 5.5f}) {
    t.SetSpeedAndHeading(0.0f, CAngle(heading));
    EXPECT_EQ(t.state.velocity.x, 0.0f);
    EXPECT_EQ(t.state.velocity.z, 0.0f);
  }
  t.SetVelocity({0.0f, 5.0f, 0.0f});
  EXPECT_EQ(t.Speed(), 0.0f);
  EXPECT_EQ(t.Heading().Value(), 0.0f);
  EXPECT_EQ(t.state.velocity.y, 5.0f);
}

TEST(AITrajectory, VelocityFollowsSpeedAndHeadingAsADoubleModelDoes) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> speed(0.0f, 60.0f), angle(0.0f, 6.28f), turn(-3.0f, 3.0f);
  CNetTrajectory t(0, nullptr);
  for (int i = 0; i < 500; ++i) {
    const float s = speed(random), h = angle(random), a = turn(random);
    t.SetSpeedAndHeading(s, CAngle(h));
    t.TurnBy(CAngle(a));
    // Two added turns keep fmod's argument positive, since fmod keeps the sign of its input:
    // heading 0 turned by -3 gives 9.566, which wraps to 3.283.
    const double heading = std::fmod(double(h) + double(a) + 4 * M_PI, 2 * M_PI);
    EXPECT_NEAR(t.state.velocity.x, s * std::sin(heading), 1e-3) << i;
    EXPECT_NEAR(t.state.velocity.z, s * std::cos(heading), 1e-3) << i;
    // One trajectory runs through all 500 cases, so its position piles up; the step is taken as a
    // difference and gets a wider tolerance for rounding.
    const CFVector3 before = t.Position();
    t.Integrate();
    EXPECT_NEAR(t.Position().x - before.x, s * std::sin(heading), 2e-3) << i;
    EXPECT_EQ(t.Position().y, before.y);
  }
}

TEST(AITrajectory, AddSpeedNeverReversesAndMoveByNeverGoesBelowTheIce) {
  CNetTrajectory t(0, nullptr);
  t.SetSpeedAndHeading(3.0f, CAngle(1.0f));
  // 3 - 5 would reverse the motion, so the speed stops at 0. MoveBy treats height alike: 10 - 25
  // stops at 0 while x moves in full.
  t.AddSpeed(-5.0f);
  EXPECT_EQ(t.Speed(), 0.0f);
  EXPECT_EQ(t.state.velocity.x, 0.0f);
  t.InitPosition(0, 10, 0);
  t.MoveBy({1, -25, 2});
  EXPECT_EQ(t.Position().y, 0.0f);
  EXPECT_EQ(t.Position().x, 1.0f);
  t.SetSpeed(4.0f);
  t.LimitSpeed(5.0f);
  EXPECT_EQ(t.Speed(), 4.0f);
  t.LimitSpeed(2.0f);
  EXPECT_EQ(t.Speed(), 2.0f);
}

// A skeleton trajectory on a path, the simulation clock at 3300 and the last
// step from (0, 0, 0) facing 0 to (10, 0, 20) facing 0.4, at velocity (5, 0, 8).
class Display : public ::testing::Test {
 protected:
  void SetUp() override {
    clock.SetTime(3300);
    t.InitPosition(0, 0, 0);
    t.Attach(&path);
    // BeginStep comes between the two poses because it keeps the current one as the step's start,
    // to which the display one step back returns.
    t.BeginStep();
    t.SetPosition({10, 0, 20});
    t.state.velocity = {5, 0, 8};
    t.state.facing = CAngle(0.4f);
  }
  // Turns f steps into clock units and returns a copy, since the next EvaluateDisplay writes over
  // path.world.
  Matrix4 At(float f) {
    t.EvaluateDisplay(3300 + static_cast<int32_t>(std::lround(f * CGameTimer::kUnitsPerStep)));
    return path.world;
  }
  CSimClock clock;
  CSkelTrajectory t{3, &clock, 1.0f};
  CTrajectory path;
};

// Ahead of the last step the pose runs on at its velocity for up to four steps: x = 10 + 4 x 5 =
// 30, z = 20 + 4 x 8 = 52. Backward it stops at the step's start.
TEST_F(Display, PlacementIsClampedToOneStepBackAndFourAhead) {
  const Matrix4 four = At(4.0f), beyond = At(4.5f);
  const Matrix4 back = At(-1.0f), before = At(-1.5f);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      EXPECT_FLOAT_EQ(beyond(r, c), four(r, c)) << r << c;
      EXPECT_FLOAT_EQ(before(r, c), back(r, c)) << r << c;
    }
  EXPECT_FLOAT_EQ(four(3, 0), 10.0f + 4.0f * 5.0f);
  EXPECT_FLOAT_EQ(four(3, 2), 20.0f + 4.0f * 8.0f);
  EXPECT_FLOAT_EQ(back(3, 0), 0.0f);
  EXPECT_FLOAT_EQ(back(3, 2), 0.0f);
  const Matrix4 now = At(0.0f);
  EXPECT_FLOAT_EQ(now(3, 2), 20.0f);
}

// A slide takes 0.25 off the speed and moves the net by the old speed less 0.125, so 1.0 moves
// 0.875 and leaves 0.75. At 0.2 the speed stops at 0 and the move is 0.075. A net at z = 0 goes
// toward -z.
TEST(NetTrajectory, ASlidingNetMovesAwayFromCentreIceSlowingAndTurning) {
  const struct {
    float z, speed;
    float movedZ, speedAfter, turnDegrees;
  } rows[] = {{100.0f, 0.2f, 0.075f, 0.0f, 2.0f},
              {100.0f, 1.0f, 0.875f, 0.75f, 2.0f},
              {-100.0f, 1.0f, -0.875f, 0.75f, 2.0f},
              {0.0f, 1.0f, -0.875f, 0.75f, 2.0f},
              {100.0f, 0.0f, 0.0f, 0.0f, 0.0f}};
  for (const auto& row : rows) {
    CNetTrajectory net(44, nullptr);
    net.InitPosition(0, 0, row.z);
    net.SetSpeed(row.speed);
    net.Slide();
    EXPECT_NEAR(net.Position().z - row.z, row.movedZ, 1e-4f) << row.z << " " << row.speed;
    EXPECT_FLOAT_EQ(net.Speed(), row.speedAfter) << row.z << " " << row.speed;
    EXPECT_NEAR(net.Facing().Value(), row.turnDegrees * kDegree, 1e-6f) << row.z << " " << row.speed;
  }
}

// Facing pi points along -z, so behind the net is +8; facing 0 makes it -8. UpdateMatrix follows
// each SetFacing to renew the world matrix.
TEST(NetTrajectory, TheRenderOriginSitsEightUnitsBehindAlongTheNetsAxis) {
  CNetTrajectory net(45, nullptr);
  CTrajectory path;
  net.Attach(&path);
  net.InitPosition(0, 0, 4166);
  net.SetFacing(CAngle(3.14159265f));
  net.UpdateMatrix();
  EXPECT_NEAR(path.world(3, 2), 4166.0f + 8.0f, 1e-3f);
  net.SetFacing(CAngle(0.0f));
  net.UpdateMatrix();
  EXPECT_NEAR(path.world(3, 2), 4166.0f - 8.0f, 1e-3f);
}

// Latching fails while the skeleton has no motion, and ApplyRootTurn then adds nothing. Once
// latched, heading becomes 0.1 + 0.5 = 0.6 and speed 3 x 2, the scale given to the constructor.
TEST(SkelTrajectory, RootMotionAppliesOnlyOnceLatchedOrSet) {
  CSimClock clock;
  CSkelTrajectory t(1, &clock, 2.0f);
  CTrajectory path;
  t.Attach(&path);
  SkeletonRoot root{};
  t.BindSkeleton(&root);
  EXPECT_FALSE(t.LatchRootMotion());
  t.ApplyRootTurn();
  EXPECT_EQ(t.Speed(), 0.0f);
  const RootMotion motion{CAngle(0.1f), CAngle(0.0f), CAngle(0.5f), 3.0f};
  root.rootMotion = &motion;
  ASSERT_TRUE(t.LatchRootMotion());
  t.ApplyRootTurn();
  EXPECT_FLOAT_EQ(t.Facing().Value(), 0.1f);
  EXPECT_FLOAT_EQ(t.Heading().Value(), 0.6f);
  EXPECT_FLOAT_EQ(t.Speed(), 6.0f);
  t.BeginStep();
  EXPECT_EQ(t.GetRootSpeed(), 0.0f);
  EXPECT_EQ(root.stamps[0], -1);
  EXPECT_EQ(root.stamps[1], -2);
}

}  // namespace

namespace {

TEST(ChoreoTrajectory, TheCrowdFigureControllerLeavesThePathAsItWas) {
  CTrajectory path;
  path.keys[0] = {5, 6, 7, 1};
  path.timeStep = 12;
  CChoreoTrajectory inert;
  inert.Init(CChoreoTrajectory::kInertHandle, nullptr);
  EXPECT_EQ(inert.enabled, 0);
  inert.Attach(&path);
  EXPECT_EQ(path.timeStep, 12);
  inert.SetPoseFacing({1, 2, 3}, {0, 0, 0}, CAngle(1.0f));
  inert.Detach();
  EXPECT_EQ(path.keys[0].x, 5.0f);
  EXPECT_EQ(path.keys[0].z, 7.0f);
}

TEST(ChoreoTrajectory, AnObjectsPathIsKeyedWhileHeldAndRestoredOnDetach) {
  CSimClock clock;
  clock.SetTime(990);
  CTrajectory path;
  CNetTrajectory ai(44, &clock);
  ai.InitPosition(10, 0, 20);
  ai.Attach(&path);
  CChoreoTrajectory choreo;
  choreo.Init(44, &clock);
  choreo.Attach(&path);
  EXPECT_EQ(choreo.previousController, &ai);
  EXPECT_EQ(path.timeStep, CGameTimer::kUnitsPerStep);
  EXPECT_EQ(path.positionOrder, 0);
  // The key from before, x = 10, moves to previousKeys. The offset of 8 lies along facing 0, so
  // the matrix has z = 200 + 8.
  choreo.SetPoseFacingOffset({100, 0, 200}, {1, 0, 2}, CAngle(0.0f), 8.0f);
  EXPECT_EQ(path.keys[0].x, 100.0f);
  EXPECT_EQ(path.previousKeys[0].x, 10.0f);
  EXPECT_EQ(path.time, 990);
  EXPECT_FLOAT_EQ(path.world(3, 2), 208.0f);
  choreo.Detach();
  EXPECT_EQ(path.keys[0].x, 10.0f);
  EXPECT_EQ(path.positionOrder, 1);
}


// A replay holds every object's path and lets go at its end: the object's own
// controller must drive the path again, or the object never moves after the
// first replay of the match.
TEST(ChoreoTrajectory, DetachGivesThePathBackToTheControllerItHadForEveryLaterReplay) {
  // A figure, and the crowd figure, whose controller changes nothing but holds the path all the same.
  for (const int handle : {44, CChoreoTrajectory::kInertHandle}) {
    CSimClock clock;
    CTrajectory path;
    CNetTrajectory ai(44, &clock);
    ai.InitPosition(10, 0, 20);
    ai.Attach(&path);
    CChoreoTrajectory choreo;
    choreo.Init(handle, &clock);
    for (int replay = 0; replay < 2; ++replay) {
      // If the second Attach saved again, choreo would become its own predecessor and Detach could
      // not return the path to ai.
      choreo.Attach(&path);
      choreo.Attach(&path);  // a second hold keeps the first copy
      EXPECT_FALSE(ai.Active());
      choreo.SetPoseFacing({100, 0, 200}, {1, 0, 2}, CAngle(0.0f));
      choreo.Detach();
      EXPECT_EQ(path.controller, &ai) << "handle " << handle << ", replay " << replay;
      EXPECT_TRUE(ai.Active()) << "handle " << handle << ", replay " << replay;
      EXPECT_FALSE(choreo.Active());
      EXPECT_EQ(path.keys[0].x, 10.0f) << "handle " << handle << ", replay " << replay;
    }
    ai.InitPosition(30, 0, 40);
    ai.WriteKeys();
    EXPECT_EQ(path.keys[0].x, 30.0f) << "the simulation writes the path again";
  }
}

}  // namespace
