// Body checks: the check-id table, the class bounds, the approach's end, the
// starts and their refusals, the victim's reaction group, and a scripted
// check whose announcement is compared with the record built by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <utility>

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
      SKATER_Get(20)->puckControl = 1.0f;  // enough to keep the puck through a class 1 hit
    }
    CheckRecord record = CHECK_FillRecord(&Object(0), &Object(20), 2, 2);
    record.checkClass = 1;  // group 4
    record.impact = 40;
    CHECK_Execute(record);
    EXPECT_EQ(Object(20).HasPuck(), withPuck);
    EXPECT_EQ((Node(20).animation - 400) / 10, withPuck ? 5 : 4) << "animation " << Node(20).animation;
  }
}

TEST_F(BodyChecks, AHeavyHitStripsThePuckFromAFullyInControlCarrier) {
  FaceOff(80.0f, 12.0f, 0.0f);
  PUCKTRJ_Get()->InitPosition(0.0f, 0.0f, 80.0f);
  ASSERT_TRUE(PUCK_TakePossession(&Object(20)));
  SKATER_Get(20)->puckControl = 1.0f;
  CheckRecord record = CHECK_FillRecord(&Object(0), &Object(20), 2, 2);
  record.checkClass = 2;  // group 3, a hit of type 4 taking 1.1
  record.impact = 40;
  CHECK_Execute(record);
  EXPECT_FALSE(Object(20).HasPuck());
  EXPECT_EQ((Node(20).animation - 400) / 10, 3) << "animation " << Node(20).animation;
  EXPECT_EQ(Action(20).stateKind, 6);
}

// The momentum kind against the rules in double precision over random
// speeds, headings, gaps and charge times; cases within 1e-3 of a band's
// edge are left out (single precision may round either way there).
TEST_F(BodyChecks, TheMomentumKindMatchesTheRulesOnRandomCases) {
  std::mt19937 random(90);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const double r11 = PLAYER_GetRatingFraction(SKATER_Get(0), 11);
  const double pairSum = AI_RatingPairSum(&Object(0));
  int compared = 0;
  int seen[5] = {};
  for (int n = 0; n < 2000; ++n) {
    const double v = n % 10 == 0 ? 0.0 : 12.0 * unit(random);
    const double u = 8.0 * unit(random);
    const double hc = 2.0 * kPi * unit(random), hv = 2.0 * kPi * unit(random);
    const double gx = 400.0 * unit(random) - 200.0, gz = 400.0 * unit(random) - 200.0;
    const double t = 20000.0 * unit(random);
    Place(0, 0.0f, 0.0f, static_cast<float>(hc));
    Place(20, static_cast<float>(gx), static_cast<float>(gz), static_cast<float>(hv));
    Move(0, static_cast<float>(v), static_cast<float>(hc));
    Move(20, static_cast<float>(u), static_cast<float>(hv));
    const double toVictim = std::atan2(gx, gz);
    const double closing = std::cos(toVictim - hc) * v - std::cos(toVictim - hv) * u;
    const double w = t >= 9900.0 ? 1.0 : r11 + (1.0 - r11) * t / 9900.0;
    const double size = pairSum + w;
    const double e = closing * v * (size > 355 ? 1.2 : size > 290 ? 1.1 : size > 260 ? 1.0 : 0.85);
    bool nearEdge = false;
    for (double band : {80.0, 50.0, 35.0, 15.0}) nearEdge |= std::fabs(e - band) < 1e-3;
    if (nearEdge) continue;
    const int kind = v == 0.0 ? 0 : e > 80 ? 4 : e > 50 ? 3 : e > 35 ? 2 : e <= 15 ? 0 : 1;
    ASSERT_EQ(CHECK_Kind(&Object(0), &Object(20), static_cast<float>(t)), kind) << "case " << n << " e " << e;
    ++compared;
    ++seen[kind];
  }
  EXPECT_GT(compared, 1900);
  for (int kind = 0; kind < 5; ++kind) EXPECT_GT(seen[kind], 20) << "kind " << kind;
}

TEST_F(BodyChecks, AHitCheckerLetsGoOfHisOwnTarget) {
  FaceOff(60.0f, 12.0f, 6.0f);
  Place(1, 0.0f, 150.0f, kPi);
  ASSERT_TRUE(CHECK_StartOn(&Object(20), &Object(1)));
  ASSERT_TRUE(Action(1).flags & ACTION_FLAG_8);
  CheckRecord record = CHECK_FillRecord(&Object(0), &Object(20), 2, 2);
  record.checkClass = 3;
  record.impact = 60;
  CHECK_Execute(record);
  EXPECT_FALSE(Action(1).flags & ACTION_FLAG_8) << "player 1 may be engaged again";
  EXPECT_EQ(Action(20).check.target & 1, 0);
}

// The frame's pass: the checker closes in through his approach and the
// tacticians' check step resolves the hit once.
TEST_F(BodyChecks, TheFramePassCarriesAStepUpToOneHit) {
  FaceOff(240.0f, 8.0f, 0.0f);
  ASSERT_TRUE(CHECK_TryStartOn(&Object(0), &Object(20)));
  int frames = 0;
  for (; frames < 60 && Seen().empty(); ++frames) TACTICIAN_UpdateAll();
  ASSERT_EQ(Seen().size(), 1u) << "after " << frames << " frames";
  EXPECT_EQ(Seen()[0].bytes[0], 0);
  EXPECT_EQ(Seen()[0].bytes[1], 20);
  EXPECT_LE(frames, 12) << "met by the approach frame (8 frames of the animation)";
  for (int n = 0; n < 40; ++n) TACTICIAN_UpdateAll();
  EXPECT_EQ(Seen().size(), 1u);
}

// A checker launched at a skating carrier connects through the frame pass
// when he reaches him: the collision pass runs before the contact test and
// parts bodies that meet within their step, which still counts as contact.
TEST_F(BodyChecks, ACheckerLaunchedAtASkatingCarrierConnects) {
  struct Case {
    const char* name;
    float dx, dz;         // the checker's start, from the carrier
    float carrierHeading;  // radians
    float carrierSpeed, checkerSpeed;
  };
  const Case cases[] = {
      {"head on", 0.0f, 180.0f, 0.0f, 20.0f, 25.0f},       {"from the side", 170.0f, 40.0f, 0.0f, 25.0f, 30.0f},
      {"across slowly", -150.0f, 60.0f, 0.0f, 5.0f, 5.0f}, {"angled chase", 120.0f, -120.0f, 0.0f, 15.0f, 35.0f},
      {"standing carrier", 100.0f, 120.0f, kPi, 0.0f, 12.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ACTION_Clear(0);
    ACTION_Clear(20);
    Seen().clear();
    Place(20, 0.0f, 0.0f, c.carrierHeading);
    Move(20, c.carrierSpeed, c.carrierHeading);
    Place(0, c.dx, c.dz);
    const float toCarrier = std::atan2(-c.dx, -c.dz);
    Move(0, c.checkerSpeed, toCarrier);
    for (int handle : {0, 20}) {
      SKATER_Get(handle)->presence = 2;  // on the ice: the collision pass takes part
      Object(handle).fields.offIce = Object(handle).fields.offIceCollisions = 0;
    }
    ASSERT_TRUE(CHECK_StartOn(&Object(0), &Object(20)));
    // The hit lands as he reaches the carrier, not after the two have
    // bounced off each other and begun to part.
    float gap = std::sqrt(AI_DistSq(Object(0), Object(20)));
    int parted = 0;
    for (int frame = 0; frame < 30 && Seen().empty(); ++frame) {
      TACTICIAN_UpdateAll();
      const float now = std::sqrt(AI_DistSq(Object(0), Object(20)));
      if (Seen().empty() && now > gap + 0.5f) ++parted;
      gap = now;
    }
    ASSERT_EQ(Seen().size(), 1u);
    EXPECT_EQ(Seen()[0].bytes[1], 20);
    EXPECT_EQ(parted, 0) << "frames the two parted before the hit";
  }
}

// A check played as a two-player interaction ends it with its animation:
// neither player stays busy, so both may be checked and plan again.
TEST_F(BodyChecks, ACheckPlayedAsAnInteractionEndsItWithItsAnimation) {
  FaceOff(60.0f, 12.0f, 4.0f);
  ASSERT_TRUE(CHECK_StartOn(&Object(0), &Object(20)));
  static const int pairRecord = 0;
  AI_StartInteraction(&Object(0), &Object(20), &pairRecord, 4);
  ASSERT_TRUE(Object(20).IsPlayerStateBusy());
  Node(0).currentTime = Node(0).endTime - 5.0f;
  Node(0).endCallback(&Node(0));
  EXPECT_TRUE(Object(0).IsPlayerStateBusy()) << "not before its end";
  Node(0).currentTime = Node(0).endTime;
  Node(0).endCallback(&Node(0));
  EXPECT_FALSE(Object(0).IsPlayerStateBusy());
  EXPECT_FALSE(Object(20).IsPlayerStateBusy());
  EXPECT_TRUE(static_cast<tSkater&>(Object(20)).CanBeEngaged()) << "the victim may be checked again";
}

struct SceneCalls {
  int glassTests = 0;
  int shakes = 0;
  bool breaks = false;
  CFVector3 at{};
  float strength = 0.0f;
};
SceneCalls g_Scene;

// A hard hit shakes the boards once at its window's first frame; the glass is
// tested only when the interaction asks (the glass chance is 0), and broken
// glass is announced instead.
TEST_F(BodyChecks, AHardHitShakesTheBoardsOnceAndOnlyAnInteractionTestsTheGlass) {
  g_Scene = {};
  CHECK_SetSceneHooks({[](const CFVector3& at) {
                         ++g_Scene.glassTests;
                         g_Scene.at = at;
                         return g_Scene.breaks;
                       },
                       [](const CFVector3& at, float strength) {
                         ++g_Scene.shakes;
                         g_Scene.at = at;
                         g_Scene.strength = strength;
                       }});
  FaceOff(60.0f, 12.0f, 4.0f);
  ASSERT_TRUE(CHECK_StartOn(&Object(0), &Object(20)));
  CheckRecord record = CHECK_FillRecord(&Object(0), &Object(20), 3, 1);
  record.checkClass = 3;  // group 2: the hit update
  record.impact = 60;
  CHECK_Execute(record);
  ASSERT_EQ(Action(20).stateKind, 6);
  const int first = Action(20).check.windowFirst;
  for (int frame = 0; frame < 20; ++frame) {
    Node(20).currentTime = static_cast<float>(frame);
    Loco(20).CallUpdateCallback();
    EXPECT_EQ(g_Scene.shakes, frame >= first ? 1 : 0) << "frame " << frame;
  }
  EXPECT_EQ(g_Scene.glassTests, 0);
  EXPECT_EQ(g_Scene.at.y, 288.0f);

  g_Scene = {};
  g_Scene.breaks = true;
  CHECK_Execute(record);
  Action(20).check.reactionFlag = 8;
  Node(20).currentTime = static_cast<float>(first);
  Loco(20).CallUpdateCallback();
  EXPECT_EQ(g_Scene.glassTests, 1);
  EXPECT_EQ(g_Scene.shakes, 0);
  ASSERT_FALSE(Seen().empty());
  EXPECT_EQ(Seen().back().kind, 48) << "broken glass is announced";
}

TEST_F(BodyChecks, ATargetIsAheadWithinSixtyDegreesOfTheHeading) {
  FaceOff(300.0f, 5.0f, 0.0f);
  for (const auto& [degrees, ahead] : {std::pair{0.0f, true}, std::pair{59.0f, true}, std::pair{61.0f, false},
                                       std::pair{-59.0f, true}, std::pair{180.0f, false}}) {
    const float a = degrees * g_AngleDegreeFactor;
    Place(20, 300.0f * std::sin(a), 300.0f * std::cos(a), 0.0f);
    EXPECT_EQ(CHECK_TargetAhead(&Object(0), &Object(20)), ahead) << degrees;
  }
}

// An impact of 74 knocks the helmet off when the draw of 10 is 0, never within 720 of a net.
TEST_F(BodyChecks, AnImpactOf74KnocksTheHelmetOffOneTimeInTenAwayFromTheNets) {
  ASSERT_NE(Object(20).Figure(), nullptr);
  const struct {
    float z;
    int draw;
    int impact;
    bool off;
  } cases[] = {{0.0f, 0, 74, true}, {0.0f, 1, 74, false}, {0.0f, 0, 73, false},
               {4176.0f - 719.0f, 0, 74, false}, {4176.0f - 900.0f, 0, 74, true}};
  for (const auto& c : cases) {
    HELMET_FreeAll();
    AI_PutHelmetsBack();
    Place(0, 0.0f, c.z - 60.0f, 0.0f);
    Place(20, 0.0f, c.z, kPi);
    CheckRecord record = CHECK_FillRecord(&Object(0), &Object(20), 2, 2);
    record.checkClass = 3;
    record.impact = c.impact;
    g_AIRandomState = SeedDrawing(10, c.draw);
    CHECK_Execute(record);
    EXPECT_EQ(static_cast<tSkater&>(Object(20)).skater.helmetSlot != -1, c.off)
        << "z " << c.z << " draw " << c.draw << " impact " << c.impact;
  }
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
  expected[28] = 1;                    // the victim far from the loose puck
  std::memcpy(expected + 36, &impact, 4);
  for (int n = 0; n < 40; ++n) EXPECT_EQ(event.bytes[n], expected[n]) << "byte " << n;
  EXPECT_EQ(Action(0).check.resolved & 0xF, 1);
  EXPECT_EQ(Action(0).check.lastTarget, 21) << "nobody was injured";
  EXPECT_FALSE(Action(20).flags & ACTION_FLAG_8) << "the victim may be checked again";
  const int group = checkClass == 0 ? 5 : checkClass == 1 ? 4 : checkClass == 2 ? 3 : checkClass == 3 ? 2
                  : checkClass == 4 ? 1 : 0;
  EXPECT_EQ(Node(20).animation, 400 + 10 * group + 4) << "checker in front: key (0 + 4) mod 8";
  Seen().clear();
  CHECK_Update(&Object(0));
  EXPECT_TRUE(Seen().empty()) << "one resolution a check";
}

}  // namespace

namespace {

class Bracing : public CheckWorld {
 protected:
  static std::vector<int> Stages(int steps) {
    std::vector<int> stages;
    for (int step = 0; step < steps && Loco(0).InState(LOCO_ANIMATION); ++step) {
      if (stages.empty() || stages.back() != Node(0).animation) stages.push_back(Node(0).animation);
      LOCO_AdvanceAnimation(0);
    }
    return stages;
  }
};

TEST_F(Bracing, TheBraceAnimationFollowsTheThreatsKind) {
  const struct {
    int kind;
    int animation;
  } cases[] = {{0, 12}, {2, 21}, {5, 18}, {9, 12}};
  for (const auto& c : cases) {
    ACTION_Clear(0);
    Loco(0).SelectSkateState();
    Place(0, 0.0f, 0.0f, 0.0f);
    CHECK_Brace(&Object(0), c.kind);
    EXPECT_EQ(Node(0).animation, c.animation) << c.kind;
    EXPECT_EQ(Action(0).stateKind, 10);
    EXPECT_FLOAT_EQ(Traj(0).Speed(), 10.0f) << "a skating brace adds 10";
  }
  CHECK_Brace(&Object(0), 0);
  EXPECT_FLOAT_EQ(Traj(0).Speed(), 10.0f) << "already bracing";
}

TEST_F(Bracing, AComputerBracesForOneHoldAUserUntilHeLetsGo) {
  CHECK_Brace(&Object(0), 0);
  EXPECT_EQ(Stages(400), (std::vector<int>{12, 13, 14}));
  EXPECT_FALSE(Loco(0).InState(LOCO_ANIMATION));
  EXPECT_EQ(Action(0).stateKind, 0);

  Skating(0).canSkate.controller = 0;
  CHECK_Brace(&Object(0), 0);
  const std::vector<int> held = Stages(400);
  EXPECT_EQ(held, (std::vector<int>{12, 13})) << "the hold restarts while he holds";
  STICKCHECK_Release(&Object(0));
  EXPECT_EQ(Stages(400), (std::vector<int>{13, 14}));
  EXPECT_FALSE(Loco(0).InState(LOCO_ANIMATION));

  AI_SetMovementFreeze(true);
  CHECK_Brace(&Object(0), 0);
  AI_SetMovementFreeze(false);
  EXPECT_FALSE(Loco(0).InState(LOCO_ANIMATION)) << "no brace while movement is frozen";
}

}  // namespace

namespace {

class CheckFlags : public CheckWorld {};

// The fouls read the third word's bytes: from behind, boarding, charging.
TEST_F(CheckFlags, EachFlagByItsRule) {
  Place(0, 0.0f, 0.0f, 0.0f);
  Place(20, 0.0f, 60.0f, 0.0f);
  PUCKTRJ_Get()->InitPosition(0.0f, 0.0f, 60.0f + 361.0f);
  const struct {
    int checkClass;
    float bearingDegrees;
    float offenderSpeed;
    uint8_t bytes[12];
  } cases[] = {
      {1, 180.0f, 60.0f, {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}},  // a light hit is never a foul's
      {2, 150.0f, 49.9f, {0, 1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}},  // from behind from 150 degrees
      {2, 211.0f, 49.9f, {0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
      {4, 90.0f, 50.0f, {1, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0}},   // charging from 50
      {7, 210.0f, 10.0f, {1, 1, 0, 1, 1, 0, 0, 0, 1, 1, 0, 0}},  // boarding
  };
  for (const auto& c : cases) {
    CheckRecord record = CHECK_FillRecord(&Object(0), &Object(20), 2, 1);
    record.checkClass = c.checkClass;
    record.relativeBearing = CAngle(c.bearingDegrees * g_AngleDegreeFactor);
    record.offenderSpeed = c.offenderSpeed;
    int32_t flags[3];
    CHECK_Flags(record, flags);
    EXPECT_EQ(std::memcmp(flags, c.bytes, 12), 0) << "class " << c.checkClass << " at " << c.bearingDegrees;
  }
  PUCKTRJ_Get()->InitPosition(0.0f, 0.0f, 60.0f + 359.0f);
  CheckRecord record = CHECK_FillRecord(&Object(0), &Object(20), 2, 1);
  int32_t flags[3];
  CHECK_Flags(record, flags);
  EXPECT_EQ(flags[1], 0) << "within 360 of the puck";
}

}  // namespace
