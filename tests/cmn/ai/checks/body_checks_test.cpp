// Body checks: the check-id table, the class bounds, the approach's end, the
// starts and their refusals, the victim's reaction group, and a scripted
// check whose announcement is compared with the record built by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "check_world_fixture.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/movement/movement.h"
#include "cmn/ai/world/object_geometry.h"

namespace {

TEST(CheckRules, TheCheckIdTableByMomentumRowAndOctant) {
  const int byKind[5][8] = {{19, 19, 7, 7, 8, 8, 8, 19},
                            {19, 19, 7, 7, 8, 8, 8, 19},
                            {3, 3, 4, 4, 5, 5, 5, 3},
                            {0, 0, 2, 2, 1, 1, 1, 0},
                            {0, 0, 2, 2, 1, 1, 1, 0}};
  const int standing[8] = {28, 28, 29, 29, 30, 30, 30, 28};
  for (int kind = 0; kind < 5; ++kind)
    for (int octant = 0; octant < 8; ++octant) {
      EXPECT_EQ(CHECK_ChooseId(kind, octant, false), byKind[kind][octant]) << kind << " " << octant;
      EXPECT_EQ(CHECK_ChooseId(kind, octant, true), standing[octant]);
    }
}

TEST(CheckRules, ClassBoundsBelongToTheHigherClass) {
  const struct {
    float f;
    int checkClass;
  } cases[] = {{-0.01f, -1}, {0.0f, 0},  {23.99f, 0}, {24.0f, 1},  {35.99f, 1}, {36.0f, 2},
               {54.99f, 2},  {55.0f, 3}, {74.0f, 4},  {129.99f, 4}, {130.0f, 5}, {1000.0f, 5}};
  for (const auto& c : cases) EXPECT_EQ(CHECK_ClassOf(c.f), c.checkClass) << c.f;
}

// The approach frame itself leaves no step: the approach ends rather than
// dividing the distance by zero.
TEST(CheckRules, TheApproachEndsOnItsFrameInsteadOfDividingByZero) {
  EXPECT_EQ(CHECK_ApproachSteps(0.0f, 1.0f), 0.0f);
  EXPECT_EQ(CHECK_ApproachSteps(-0.5f, 1.0f), 0.0f);
  EXPECT_EQ(CHECK_ApproachSteps(std::nanf(""), 1.0f), 0.0f);
  EXPECT_FLOAT_EQ(CHECK_ApproachSteps(1.5f, 1.0f), 2.0f) << "0.75 frames a step";
  EXPECT_FLOAT_EQ(CHECK_ApproachSteps(3.0f, 0.5f), 2.0f) << "a node played twice as fast";
}

class BodyChecks : public CheckWorld {
 protected:
  // Checker 0 and victim 20 face each other d apart along z at the speeds.
  void FaceOff(float d, float checkerSpeed, float victimSpeed) {
    Place(0, 0.0f, 0.0f, 0.0f);
    Place(20, 0.0f, d, kPi);
    Move(0, checkerSpeed, 0.0f);
    Move(20, victimSpeed, kPi);
    Object(0).fields.offIce = Object(20).fields.offIce = 0;
  }
};

TEST_F(BodyChecks, TheApproachFrameEndsTheApproachWithAFiniteSpeed) {
  FaceOff(170.0f, 12.0f, 0.0f);
  ASSERT_TRUE(CHECK_StartOn(&Object(0), &Object(20)));
  EXPECT_EQ(Action(0).check.phase, 4);
  Node(0).currentTime = 8.0f;  // the id's approach frame
  Loco(0).CallUpdateCallback();
  EXPECT_EQ(Action(0).check.phase, 0);
  EXPECT_TRUE(std::isfinite(Traj(0).Speed()));
  EXPECT_LT(Traj(0).Speed(), 12.0f) << "the checker brakes after the approach";
}

TEST_F(BodyChecks, TheApproachClosesTheGapByTheApproachFrame) {
  FaceOff(300.0f, 5.0f, 0.0f);
  ASSERT_TRUE(CHECK_StartOn(&Object(0), &Object(20)));
  Node(0).currentTime = 5.0f;  // 3 frames before the approach frame: 4 steps
  Loco(0).CallUpdateCallback();
  EXPECT_NEAR(Traj(0).Speed(), 300.0f / 4.0f, 1e-3f);
}

TEST_F(BodyChecks, TryStartOnRefusesTargetsOutOfRangeOrSkatingAwayBeyond192) {
  const float range = CHECK_Range();
  FaceOff(std::sqrt(range) + 1.0f, 10.0f, 0.0f);
  EXPECT_FALSE(CHECK_TryStartOn(&Object(0), &Object(20))) << "beyond the check range";
  Place(20, 0.0f, 250.0f, 0.0f);  // 250 squared lies between 192 squared and the range, same facing
  ASSERT_LT(250.0f * 250.0f, range);
  EXPECT_FALSE(CHECK_TryStartOn(&Object(0), &Object(20))) << "facings within 25 degrees";
  Place(20, 0.0f, 190.0f, 0.0f);
  EXPECT_TRUE(CHECK_TryStartOn(&Object(0), &Object(20))) << "inside 192 the facings do not matter";
  EXPECT_TRUE(Action(0).flags & ACTION_BODY_CHECK);
  EXPECT_TRUE(Action(20).flags & ACTION_FLAG_8) << "the target is marked as being checked";
}

TEST_F(BodyChecks, AnAirCheckBelowSpeed10StopsShort) {
  for (float speed : {9.99f, 10.0f}) {
    ACTION_Clear(0);
    Place(0, 0.0f, 0.0f, 0.0f);
    Move(0, speed, 0.0f);
    ASSERT_TRUE(CHECK_StartAir(&Object(0), CAngle(0.0f))) << speed;
    EXPECT_EQ(Action(0).check.stopShort, speed < 10.0f ? 1 : 0) << speed;
    EXPECT_EQ(Action(0).check.target & 1, 0) << "no target";
  }
}

TEST_F(BodyChecks, AVictimHoldingThePuckReactsFromTheLightestGroup) {
  FaceOff(80.0f, 12.0f, 0.0f);
  for (bool withPuck : {false, true}) {
    if (withPuck) {
      PUCKTRJ_Get()->InitPosition(0.0f, 0.0f, 80.0f);
      ASSERT_TRUE(PUCK_TakePossession(&Object(20)));
    }
    CheckRecord record = CHECK_FillRecord(&Object(0), &Object(20), 2, 2);
    record.checkClass = 2;  // group 3
    record.impact = 40;
    CHECK_Execute(record);
    EXPECT_EQ((Node(20).animation - 400) / 10, withPuck ? 5 : 3) << "animation " << Node(20).animation;
    EXPECT_EQ(Action(20).stateKind, withPuck ? 7 : 6);
  }
}

TEST_F(BodyChecks, OnlyAnImpactOf74DrawsForTheHelmet) {
  FaceOff(80.0f, 12.0f, 0.0f);
  uint32_t draws[2];
  for (int impact : {73, 74}) {
    CheckRecord record = CHECK_FillRecord(&Object(0), &Object(20), 2, 2);
    record.checkClass = 3;
    record.impact = impact;
    g_AIRandomState = 7;
    CHECK_Execute(record);
    uint32_t state = 7;
    int n = 0;
    while (state != g_AIRandomState && n < 10) state = state * 0xBB40E62Du + 1u, ++n;
    draws[impact - 73] = static_cast<uint32_t>(n);
  }
  EXPECT_EQ(draws[0], 1u) << "the reaction pick only";
  EXPECT_EQ(draws[1], 2u) << "one draw in ten for the helmet, then the pick";
}

// A scripted step-up: the checker skates at a victim 60 ahead (bodies 72 deep touch), the hit is
// resolved on the first frame of contact, and event 90 carries the record
// built here from the rules.
TEST_F(BodyChecks, AStepUpBecomesABodyCheckWhoseAnnouncementMatchesTheRules) {
  FaceOff(60.0f, 12.0f, 6.0f);
  ASSERT_TRUE(CHECK_TryStartOn(&Object(0), &Object(20)));
  Seen().clear();
  const uint32_t seed = g_AIRandomState;
  CHECK_Update(&Object(0));
  ASSERT_EQ(Seen().size(), 1u);
  const SeenCheckEvent& event = Seen()[0];
  ASSERT_EQ(event.kind, CHECK_EVENT);

  // Momentum: closing speed 12 + 6, times 12; the size factor of the pair sum + 1.
  const float s = static_cast<float>(AI_RatingPairSum(&Object(0))) + 1.0f;
  const float e = 18.0f * 12.0f * (s > 355 ? 1.2f : s > 290 ? 1.1f : s > 260 ? 1.0f : 0.85f);
  const int kind = e > 80 ? 4 : e > 50 ? 3 : e > 35 ? 2 : e <= 15 ? 0 : 1;
  const float baseImpact[5] = {1, 15, 35, 65, 85};
  const int size = AI_RatingPairSum(&Object(20));
  const float impactF = baseImpact[kind] * (2.0f - PLAYER_GetRatingFraction(SKATER_Get(20), 3)) * 0.9f *
                        (size > 290 ? 0.9f : size <= 260 ? 1.1f : 1.0f);  // hit from the front
  const int impact = static_cast<int>(impactF);
  const float sliderFactor[8] = {0.86f, 0.91f, 0.95f, 0.98f, 1.0f, 1.03f, 1.06f, 1.1f};
  const float f = static_cast<float>(impact) * sliderFactor[(g_GameSetup.data.sliders[1] & 0xF) > 7 ? 7 : g_GameSetup.data.sliders[1] & 0xF];
  const int checkClass = f < 0 ? -1 : f < 24 ? 0 : f < 36 ? 1 : f < 55 ? 2 : f < 74 ? 3 : f < 130 ? 4 : 5;
  // The draws in order: the helmet (impact 74 or more), the reaction, the result of a type-1 hit.
  g_AIRandomState = seed;
  if (impact >= 74) AI_Random(10);
  AI_Random(3);
  const int type = kind <= 1 ? 0 : kind == 2 ? 2 : 1;
  int result = checkClass < 0 ? 0 : checkClass <= 1 ? 5 : type == 1 ? (AI_Random(1000) > 499 ? 2 : 1) : type == 3 ? 3 : 6;

  uint8_t expected[40] = {};
  expected[0] = 0;
  expected[1] = 20;
  const int16_t gameValue = g_GameSetup.data.gameMode;
  std::memcpy(expected + 2, &gameValue, 2);
  const int32_t words[] = {0 /* time */};
  std::memcpy(expected + 4, words, 4);
  const float x = 0.0f, z = 0.0f;
  std::memcpy(expected + 8, &x, 4);
  std::memcpy(expected + 12, &z, 4);
  std::memcpy(expected + 16, &checkClass, 4);
  std::memcpy(expected + 20, &result, 4);
  expected[24] = checkClass >= 4;      // a big hit
  expected[25] = checkClass > 1;       // a real hit
  expected[31] = 1;                    // the victim far from the loose puck
  std::memcpy(expected + 36, &impact, 4);
  for (int n = 0; n < 40; ++n) EXPECT_EQ(event.bytes[n], expected[n]) << "byte " << n;
  EXPECT_EQ(Action(0).check.resolved & 0xF, 1);
  EXPECT_EQ(Action(0).check.lastTarget, 21) << "nobody was injured";
  const int group = checkClass == 0 ? 5 : checkClass == 1 ? 4 : checkClass == 2 ? 3 : checkClass == 3 ? 2
                  : checkClass == 4 ? 1 : 0;
  EXPECT_EQ(Node(20).animation, 400 + 10 * group + 4) << "checker in front: key (0 + 4) mod 8";
  Seen().clear();
  CHECK_Update(&Object(0));
  EXPECT_TRUE(Seen().empty()) << "one resolution a check";
}

}  // namespace
