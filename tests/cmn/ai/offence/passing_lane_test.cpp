#include "cmn/ai/offence/passing_lane.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "cmn/ai/offence/decision_scoring.h"
#include "cmn/ai/offence/decision_world_fixture.h"

namespace {

class PassingLane : public DecisionWorld {};

TEST_F(PassingLane, OneOpponentAcrossTheLaneClosesIt) {
  OnIce(2, 0.0f, 1500.0f);
  OnIce(4, 0.0f, 3000.0f);
  OnIceInFrameOf(22, 2, 30.0f, 2200.0f);
  List(0, {4, 2});
  EXPECT_FALSE(AI_PassingLaneClear(&Object(2), &Object(4)));
  EXPECT_EQ(PCAI_FindReceiver(SKATER_Get(2)), nullptr);
  PlaceInFrameOf(22, 2, 600.0f, 2200.0f);
  EXPECT_TRUE(AI_PassingLaneClear(&Object(2), &Object(4)));
  EXPECT_EQ(PCAI_FindReceiver(SKATER_Get(2)), &Object(4));
  // An opponent off the ice closes nothing.
  PlaceInFrameOf(22, 2, 30.0f, 2200.0f);
  SKATER_Get(22)->presence = 0;
  EXPECT_TRUE(AI_PassingLaneClear(&Object(2), &Object(4)));
}

TEST_F(PassingLane, AnOpponentOnTopOfThePasserClosesTheLane) {
  // The segment starts inside his circle and crosses it only once, or not at all.
  OnIce(2, 0.0f, 1500.0f);
  OnIce(4, 0.0f, 1560.0f);
  OnIceInFrameOf(22, 2, 0.0f, 1530.0f);
  EXPECT_FALSE(AI_PassingLaneClear(&Object(2), &Object(4)));
}

TEST_F(PassingLane, TheReceiverMustBeAheadBy144AndTheLeastPressedWins) {
  OnIce(2, 0.0f, 1500.0f);
  OnIce(3, -900.0f, 1644.0f);  // not ahead by more than 144
  OnIce(4, 900.0f, 3000.0f);
  OnIce(5, -900.0f, 3000.0f);
  List(0, {3, 4, 5, 2});
  // Both open: the last of equals.
  EXPECT_EQ(PCAI_FindReceiver(SKATER_Get(2)), &Object(5));
  // An opponent near 5 puts pressure into his lane from his own end.
  Role(5).innerMask = 0xFF;
  EXPECT_EQ(PCAI_FindReceiver(SKATER_Get(2)), &Object(4));
  PlaceInAttack(3, -900.0f, 1645.0f);
  Role(4).innerMask = 0xFF;
  EXPECT_EQ(PCAI_FindReceiver(SKATER_Get(2)), &Object(3));
}

// Against the exact distance from the opponent to the segment, in double precision.
TEST_F(PassingLane, MatchesTheDistanceToTheSegmentOnRandomScenes) {
  OnIce(2, 0.0f, 0.0f);
  OnIce(4, 0.0f, 0.0f);
  OnIce(22, 0.0f, 0.0f);
  const double radius = Object(22).fields.radius > 0.0f ? Object(22).fields.radius : AI_BIPED_RADIUS;
  std::mt19937 random(7);
  std::uniform_real_distribution<float> x(-1900.0f, 1900.0f), z(-4000.0f, 4000.0f), near(-300.0f, 300.0f);
  int closed = 0, compared = 0;
  for (int i = 0; i < 4000; ++i) {
    Place(2, x(random), z(random));
    Place(4, x(random), z(random));
    const CFVector3 a = Object(2).Position(), b = Object(4).Position();
    // Half the opponents near the lane, half anywhere.
    const double t = (i % 2) ? std::uniform_real_distribution<double>(-0.2, 1.2)(random) : 0.5;
    float ox = static_cast<float>(a.x + t * (b.x - a.x)) + near(random);
    float oz = static_cast<float>(a.z + t * (b.z - a.z)) + near(random);
    if (i % 4 == 3) ox = x(random), oz = z(random);
    Place(22, ox, oz);
    const CFVector3 c = Object(22).Position();
    const double dx = double(b.x) - a.x, dz = double(b.z) - a.z;
    const double length = dx * dx + dz * dz;
    double u = length > 0 ? ((double(c.x) - a.x) * dx + (double(c.z) - a.z) * dz) / length : 0.0;
    u = std::fmax(0.0, std::fmin(1.0, u));
    const double distance = std::hypot(a.x + u * dx - c.x, a.z + u * dz - c.z);
    if (std::fabs(distance - radius) < 0.05 || length == 0.0) continue;
    ++compared;
    const bool expectClear = distance > radius;
    closed += !expectClear;
    ASSERT_EQ(AI_PassingLaneClear(&Object(2), &Object(4)), expectClear)
        << "a (" << a.x << ", " << a.z << ") b (" << b.x << ", " << b.z << ") c (" << c.x << ", " << c.z << ")";
  }
  EXPECT_GT(closed, compared / 10);
  EXPECT_LT(closed, compared * 4 / 5);
}

}  // namespace
