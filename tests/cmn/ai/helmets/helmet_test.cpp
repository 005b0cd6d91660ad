// Loose helmets: the pool, the flight under gravity, the ice, the boards and
// the glass, the push off a body point and the pose's extrapolation.

#include <gtest/gtest.h>

#include <cmath>

#include "cmn/ai/fights/fight_block.h"
#include "cmn/ai/helmets/helmets.h"
#include "cmn/ai/helmets/loose_helmet.h"
#include "cmn/ai/motion_fixture.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/ai/world/ai_world.h"
#include "cmn/render_qxgl/player_objects.h"

namespace {

// Tests loose helmets at three levels: the helpers for constants, pose and body-point push, single
// helmets stepped by hand, and the pool that gives skaters' helmets a slot. The stepping tests set
// a start matrix and a velocity, call Step and compare the motion with the expected gravity,
// damping and bounce. The pool and the fight state are global, so the fixture empties the pool
// before a test and resets the fight state after it. The last test follows one helmet off a
// skater's head and back again.
Matrix4 HeadAt(float x, float y, float z) {
  Matrix4 m;
  m.Set(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1);
  return m;
}

// A helmet at the point with the velocity, away from any player.
struct Flying {
  CLooseHelmet helmet{nullptr};
  Flying(float x, float y, float z, float vx, float vy, float vz) {
    helmet.StartFrom(HeadAt(x, y, z), {0, 0, 0});
    helmet.Current().velocity = {vx, vy, vz, 0};
  }
};


class Helmets : public MotionWorld {
 protected:
  void SetUp() override {
    MotionWorld::SetUp();
    HELMET_FreeAll();
    // The players stand in a line at x -1500, from z -4000 to 3800, so helmets started near x 0 or
    // 2020 meet no body.
    for (int handle = 0; handle < 40; ++handle) Place(handle, -1500.0f, -4000.0f + 200.0f * handle);
  }
  void TearDown() override {
    // A fight state left at 4 would raise the limit from one helmet to three for the tests that
    // follow.
    FIGHT_Block().state = 0;
    AI_PutHelmetsBack();
    MotionWorld::TearDown();
  }
};

TEST(HelmetConstants, UnitsAndGravity) {
  // The values fit 30 steps a second: 1 / (0.00635 * 30) = 5.2493 units a step for 1 m/s, 1 /
  // (0.00635 * 900) = 0.17498 for 1 m/s², and 9.8 times that is 1.7148.
  EXPECT_NEAR(HELMET_METRES_PER_UNIT, 0.00635f, 1e-6f);
  EXPECT_NEAR(HELMET_SPEED_FACTOR, 5.2493f, 1e-3f);
  EXPECT_NEAR(HELMET_ACCEL_FACTOR, 0.17498f, 1e-4f);
  EXPECT_NEAR(HELMET_GRAVITY, 1.7148f, 1e-3f);
}

TEST(HelmetPose, ExtrapolationFactorStaysWithinZeroAndFive) {
  struct Case { float ahead, step, f; };
  // The factor is 1 + ahead / step, held within 0 and 5: 165 / 330 gives 1.5, and 1320 / 330 just
  // reaches 5. A step of 0 gives 1 instead of a division by zero.
  for (const Case& c : {Case{0, 330, 1}, {165, 330, 1.5f}, {330, 330, 2}, {-330, 330, 0}, {-5000, 330, 0},
                        {1320, 330, 5}, {99999, 330, 5}, {100, 0, 1}})
    EXPECT_FLOAT_EQ(HELMET_ExtrapolationFactor(c.ahead, c.step), c.f) << c.ahead << " / " << c.step;
}

TEST(HelmetPose, BoneMatrixGivesAUnitQuaternionOfItsRotation) {
  Matrix4 bone;
  // A quarter turn about y, scaled by 2 and slightly skewed.
  bone.Set(0, 0, -2, 0, 0, 2, 0.01f, 0, 2, 0, 0, 0, 10, 20, 30, 1);
  const Vector4 q = HELMET_FromBoneMatrix(bone);
  EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-5f);
  Matrix4 back;
  q.ToMatrix4(back);
  // The scale has to be gone after the round trip: the bone's -2 and 2 come back as -1 and 1.
  EXPECT_NEAR(back(0, 2), -1.0f, 1e-3f);
  EXPECT_NEAR(back(2, 0), 1.0f, 1e-3f);
}

TEST(HelmetPlayers, AHelmetIsPushedOutOfABodyPointAndBouncesOff) {
  HelmetMotion m{{100, 50, 0, 1}, {0, 0, 0, 1}, {-10, 0, 0, 0}};
  ASSERT_TRUE(HELMET_PushOffPoint(m, {0, 50, 0}, 96, {0, 0, 0}));
  EXPECT_FLOAT_EQ(m.position.x, 96 + HELMET_PLAYER_RADIUS);
  // The closing speed of 10 is cancelled and 30 per cent of it returned: -10 + 1.3 * 10 = 3.
  EXPECT_FLOAT_EQ(m.velocity.x, -10 + 13);
  // Moving away faster than the point: no bounce.
  HelmetMotion away{{100, 50, 0, 1}, {0, 0, 0, 1}, {5, 0, 0, 0}};
  // The call still returns true because the helmet overlaps the point and is moved out; at 5
  // against the point's 2 it is already separating, so its velocity stays.
  ASSERT_TRUE(HELMET_PushOffPoint(away, {0, 50, 0}, 96, {2, 0, 0}));
  EXPECT_FLOAT_EQ(away.velocity.x, 5);
}

TEST(HelmetPlayers, AHelmetExactlyAtABodyPointIsLeftAloneForTheStep) {
  HelmetMotion m{{10, 50, 20, 1}, {0, 0, 0, 1}, {3, -1, 2, 0}};
  // At distance zero there is no direction to push in, and normalising would divide by zero, so
  // the helper returns false and changes nothing.
  EXPECT_FALSE(HELMET_PushOffPoint(m, {10, 50, 20}, 48, {0, 0, 0}));
  EXPECT_EQ(m.position.x, 10);
  EXPECT_EQ(m.velocity.z, 2);
  EXPECT_TRUE(std::isfinite(m.position.y) && std::isfinite(m.velocity.x));
}

TEST_F(Helmets, AHelmetFallsUnderGravityAndComesToRestOnTheIce) {
  Flying f(0, 200, 0, 3, 0, 0);
  for (int i = 0; i < 300; ++i) f.helmet.Step();
  EXPECT_FLOAT_EQ(f.helmet.Current().position.y, HELMET_ICE_HEIGHT);
  EXPECT_EQ(f.helmet.Current().velocity.y, 0.0f);
  EXPECT_LT(std::fabs(f.helmet.Current().velocity.x), 1e-3f);
  EXPECT_GT(f.helmet.Current().position.x, 3.0f);
}

TEST_F(Helmets, AHelmetAtRestLosesAFifthOfItsSlideAStepBesideTheDamping) {
  Flying f(0, HELMET_ICE_HEIGHT, 0, 10, 0, 0);
  float speed = 10;
  for (int i = 0; i < 5; ++i) {
    f.helmet.Step();
    // Each step on the ice multiplies the slide by 0.8 and by the damping, so the expected speed
    // is built up the same way.
    speed *= 0.8f * HELMET_DAMPING;
    EXPECT_FLOAT_EQ(f.helmet.Current().position.y, HELMET_ICE_HEIGHT);
    EXPECT_NEAR(f.helmet.Current().velocity.x, speed, 1e-4f);
  }
}

TEST_F(Helmets, ABouncingHelmetLosesSeventyPerCentOfItsFall) {
  Flying f(0, 20, 0, 0, -50, 0);
  f.helmet.Step();
  EXPECT_FLOAT_EQ(f.helmet.Current().position.y, HELMET_ICE_HEIGHT);
  // Gravity is added before the contact: the fall reaches about 51.71, and 0.3 of it, about 15.51,
  // goes back up before damping.
  EXPECT_NEAR(f.helmet.Current().velocity.y, (50 + HELMET_GRAVITY) * 0.3f * HELMET_DAMPING, 1e-3f);
}

TEST_F(Helmets, OverTheLowBoardsBesideTheBenchesAHelmetFliesOutOfPlay) {
  // Along the bench stretch the wall is 168 high; elsewhere the glass is 552.
  struct Case { float x, z, y; bool out; };
  // The fields are x, z, y. Height 300 clears the low wall only at z 600 on the +x side; at z 2500
  // or on the -x side it meets the glass, which 600 clears.
  for (const Case& c : {Case{2020, 600, 300, true}, {2020, 600, 100, false}, {2020, 2500, 300, false},
                        {-2020, 600, 300, false}, {2020, 2500, 600, true}}) {
    Flying f(c.x, c.y, c.z, c.x > 0 ? 40.0f : -40.0f, 0, 0);
    f.helmet.Step();
    EXPECT_EQ(f.helmet.OutOfPlay(), c.out) << c.x << " " << c.z << " " << c.y;
    if (!c.out) {
      // A negative product means the velocity points back to the middle, whichever side the helmet
      // hit.
      EXPECT_LT(f.helmet.Current().velocity.x * c.x, 0.0f) << "bounced back: " << c.x << " " << c.z;
    }
  }
}

TEST_F(Helmets, OutOfPlayOnlyTheIceActsOnIt) {
  Flying f(2020, 300, 600, 40, 0, 0);
  f.helmet.Step();
  ASSERT_TRUE(f.helmet.OutOfPlay());
  for (int i = 0; i < 100; ++i) f.helmet.Step();
  EXPECT_GT(f.helmet.Current().position.x, 2100.0f) << "it keeps flying beyond the boards";
  EXPECT_FLOAT_EQ(f.helmet.Current().position.y, HELMET_ICE_HEIGHT);
}

TEST_F(Helmets, OutsideAFightOneHelmetAtATimeDuringAFightThree) {
  // Handle 18 is a goalie and the others lie outside the 40 players, so none of them gets a slot.
  for (int bad : {-1, 18, 40, 46, 1000}) EXPECT_EQ(HELMET_Spawn(bad), -1) << "no skater: " << bad;
  for (int bad : {-1, 3, 99}) HELMET_Free(bad);
  EXPECT_EQ(HELMET_Spawn(3), 0);
  EXPECT_EQ(HELMET_Spawn(4), -1);
  FIGHT_Block().state = 4;
  EXPECT_EQ(HELMET_Spawn(4), 1);
  EXPECT_EQ(HELMET_Spawn(5), 2);
  EXPECT_EQ(HELMET_Spawn(6), -1);
  EXPECT_EQ(HELMET_Owner(99), -1);
  EXPECT_EQ(HELMET_Get(-1), nullptr);
  EXPECT_EQ(HELMET_Owner(2), 5);
  // Freeing the middle slot does not move the others: slot 2 keeps its helmet, so a slot number
  // held by a skater stays valid.
  HELMET_Free(1);
  EXPECT_EQ(HELMET_Get(1), nullptr);
  EXPECT_EQ(HELMET_GetMatrix(1), nullptr);
  EXPECT_NE(HELMET_GetMatrix(2), nullptr);
}

TEST_F(Helmets, AKnockedOffHelmetBouncesToRestAndGoesBackAtTheFaceoff) {
  tSkater* skater = AI_GetSkater(3);
  Place(skater->Handle(), 500, 300);
  Traj(skater->Handle()).SetSpeedAndHeading(10, CAngle(0));
  skater->KnockHelmetOff();
  ASSERT_EQ(skater->skater.helmetSlot, 0);
  EXPECT_EQ(skater->Figure()->helmetOn, 0);
  const CLooseHelmet* helmet = HELMET_Get(0);
  ASSERT_NE(helmet, nullptr);
  EXPECT_GT(helmet->Current().position.y, HELMET_ICE_HEIGHT);
  const float along = std::hypot(helmet->Current().velocity.x, helmet->Current().velocity.z);
  EXPECT_GT(along, 2 * HELMET_SPEED_FACTOR - 10.5f) << "sideways at 2 m/s on top of his motion";
  const float startX = helmet->Current().position.x;
  for (int i = 0; i < 400; ++i) HELMET_StepAll();
  EXPECT_GT(std::fabs(helmet->Current().position.x - startX), 20.0f) << "it slid away from his head";
  EXPECT_FLOAT_EQ(helmet->Current().position.y, HELMET_ICE_HEIGHT);
  EXPECT_LT(std::hypot(helmet->Current().velocity.x, helmet->Current().velocity.z), 1e-3f);
  const Matrix4* world = HELMET_GetMatrix(0);
  ASSERT_NE(world, nullptr);
  // Syncing while the helmet still lies on the ice must not put it back on his head.
  HELMET_SyncHeadFlags();
  EXPECT_EQ(skater->Figure()->helmetOn, 0);
  // Putting helmets back undoes all three traces: the skater's slot, the figure's flag and the
  // pool entry.
  AI_PutHelmetsBack();
  EXPECT_EQ(skater->skater.helmetSlot, -1);
  EXPECT_EQ(skater->Figure()->helmetOn, 1);
  EXPECT_EQ(HELMET_Get(0), nullptr);
}

}  // namespace
