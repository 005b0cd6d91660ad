// The goalie's reading of a shot: the computer's aim, the classification,
// the save test, the fallback aim point, the shot rating and whole reads.
#include "cmn/ai/goalie/goalie_shot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "captured_prints.h"
#include "cmn/ai/ai_tuning.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/sliders/sliders.h"
#include "save_world_fixture.h"

namespace {

class GoalieShot : public SaveWorld {
 protected:
  void SetUp() override {
    SaveWorld::SetUp();
    // Skater 3 (team 0) shoots at goalie 38's net; goalie 18 guards team 1's target.
    MATCH_GetOnIce(1).slots[ONICE_GOALIE_SLOT] = 38;
    MATCH_GetOnIce(0).slots[ONICE_GOALIE_SLOT] = 18;
  }
  // The net skater 3 attacks lies at this sign of z.
  static float AttackSign() { return AI_GetAttackedNet(&Object(3))->Position().z < 0.0f ? -1.0f : 1.0f; }
  static int Opponent() { return AttackSign() < 0.0f ? 38 : 18; }
};

TEST_F(GoalieShot, BothGapsUnder24FromAStandingGoalieAimLowInTheCentre) {
  // The rays to the posts cross his plane 20 to each side: 144 x 580 / 4176.
  Place(18, 0.0f, 580.0f, kPi);
  GOALIESAVE_BuildPlanes(&G(18));
  PlacePuck(0.0f, 0.0f);
  for (uint32_t seed : {1u, 2u, 3u, 99u}) {
    g_AIRandomState = seed;
    GOALIESHOT_ChooseAimZone(&G(18));
    EXPECT_EQ(SHOT_Record().aim, 4);
  }
}

TEST_F(GoalieShot, ACommittedGoalieIsShotHigh) {
  G(18).goalie.stance = 3;
  std::mt19937 random(3);
  std::uniform_real_distribution<float> across(-900.0f, 900.0f), out(500.0f, 3000.0f);
  for (int trial = 0; trial < 50; ++trial) {
    PlacePuck(across(random), kGoal - out(random));
    GOALIESHOT_ChooseAimZone(&G(18));
    const int zone = SHOT_Record().aim;
    EXPECT_TRUE(zone == 7 || zone == 0 || zone == 1) << zone;
  }
  GOALIESHOT_ChooseAimZone(nullptr);
  EXPECT_EQ(SHOT_Record().aim, 8) << "an empty net is shot at its middle";
}

TEST_F(GoalieShot, AMissOverTheMiddleIsShotOverAndASlowOneDropsWide) {
  PlacePuck(0.0f, kGoal - 1500.0f);
  int zone = -1, relative = -1;
  SHOT_Record().aim = 8;
  SHOT_Record().speed = 200;
  EXPECT_EQ(GOALIESHOT_ClassifyShot(&zone, nullptr, SHOT_CLASS_MISS, &relative, true), SHOT_OVER);
  EXPECT_EQ(zone, 0);
  for (uint32_t seed : {1u, 2u, 5u, 8u}) {
    g_AIRandomState = seed;
    SHOT_Record().aim = 8;
    SHOT_Record().speed = 10;
    const int kind = GOALIESHOT_ClassifyShot(&zone, nullptr, SHOT_CLASS_MISS, &relative, true);
    EXPECT_TRUE((zone == 3 && kind == SHOT_WIDE_NEGATIVE) || (zone == 5 && kind == SHOT_WIDE_POSITIVE)) << zone;
  }
  // The iron: the crossbar over the middle, a post at the sides.
  SHOT_Record().aim = 6;
  SHOT_Record().speed = 200;
  EXPECT_EQ(GOALIESHOT_ClassifyShot(&zone, nullptr, SHOT_CLASS_IRON, &relative, true), SHOT_POST_POSITIVE);
  SHOT_Record().aim = 0;
  EXPECT_EQ(GOALIESHOT_ClassifyShot(&zone, nullptr, SHOT_CLASS_IRON, &relative, true), SHOT_CROSSBAR);
  // A user's shot off its zone moves to a neighbour, and the record with it.
  SHOT_Record().aim = 4;
  EXPECT_EQ(GOALIESHOT_ClassifyShot(&zone, nullptr, SHOT_CLASS_OFF_ZONE, &relative, false), SHOT_ON_NET);
  EXPECT_TRUE(zone == 3 || zone == 5 || zone == 8);
  EXPECT_EQ(SHOT_Record().aim, zone);
}

TEST_F(GoalieShot, TheZoneInTheGoaliesFrameFollowsWhereTheLineCrossesHim) {
  PlacePuck(0.0f, kGoal - 1500.0f);
  struct Case {
    int zone, relative;
  };
  // Straight on, each zone's aim point crosses his plane in its own zone.
  const Case cases[] = {{0, 0}, {4, 4}, {8, 8}, {7, 7}, {3, 3}, {6, 6}};
  for (const Case& c : cases) EXPECT_EQ(GOALIESHOT_ZoneRelativeToGoalie(&G(18), c.zone), c.relative) << c.zone;
  // At goalie 38's net the zones are mirrored in x: zone 7 reads 7 in his frame too.
  PlacePuck(0.0f, -(kGoal - 1500.0f));
  EXPECT_EQ(GOALIESHOT_ZoneRelativeToGoalie(&G(38), 7), 7);
}

TEST_F(GoalieShot, APerfectGoalieHasNoNoise) {
  SetGoalieRatings(18, 100);
  const float s = SLIDERS_GetGoalieFactor(G(18).fields.teamIndex);
  for (int zone = 0; zone < GOALIE_ZONES; ++zone) {
    SHOTCURVES_Get()->rating = s;
    EXPECT_TRUE(GOALIESHOT_TestSave(zone, &G(18))) << "v = s";
    SHOTCURVES_Get()->rating = s + 0.01f;
    EXPECT_FALSE(GOALIESHOT_TestSave(zone, &G(18)));
  }
}

TEST_F(GoalieShot, AGoalieShootingScoresFiftyAsAShooter) {
  const float sign = AI_GetAttackedNet(&Object(18))->Position().z < 0.0f ? -1.0f : 1.0f;
  MATCH_GetOnIce(SKATER_Get(18)->otherTeam).slots[ONICE_GOALIE_SLOT] = SKATER_Get(18)->otherTeam == 1 ? 38 : 18;
  PlacePuck(0.0f, sign * 2000.0f);
  GOALIESHOT_ShotQuality(&Object(18));
  EXPECT_FLOAT_EQ(SHOTCURVES_Get()->partialScores[2], 50.0f);
  // Without a goalie in the net the rating is 100 and nothing is stored.
  MATCH_GetOnIce(SKATER_Get(3)->otherTeam).slots[ONICE_GOALIE_SLOT] = -1;
  SHOTCURVES_Get()->rating = 7.0f;
  EXPECT_FLOAT_EQ(GOALIESHOT_ShotQuality(&Object(3)), 100.0f);
  EXPECT_FLOAT_EQ(SHOTCURVES_Get()->rating, 7.0f);
}

TEST_F(GoalieShot, TheTuningTakesTheWeightsOfTheLevelAndTheBiasOfTheSlider) {
  const float weights[4][5] = {{0.23f, 0.3f, 0.2f, 0.2f, 0.07f},
                               {0.24f, 0.34f, 0.1f, 0.24f, 0.08f},
                               {0.25f, 0.34f, 0.05f, 0.27f, 0.09f},
                               {0.26f, 0.34f, 0.05f, 0.25f, 0.1f}};
  const int bias[] = {10, 7, 4, 2, 0, -2, -6, -10};
  const GameSetupBlock saved = g_GameSetup;
  for (uint32_t level = 0; level < 4; ++level) {
    g_GameSetup.data.rulesWord = (saved.data.rulesWord & ~3u) | level;
    g_GameSetup.data.sliders[1] = (saved.data.sliders[1] & ~(0xFu << 20)) | ((level * 2 + 1) << 20);
    SLIDERS_ApplyMatchTuning();
    const MatchTuning& t = g_MatchTuning;
    const float actual[5] = {t.shotSpeedWeight, t.shotDistanceWeight, t.shotShooterWeight, t.shotAngleWeight,
                             t.shotConditionWeight};
    float sum = 0.0f;
    for (int i = 0; i < 5; ++i) {
      EXPECT_FLOAT_EQ(actual[i], weights[level][i]) << level << " " << i;
      sum += actual[i];
    }
    EXPECT_NEAR(sum, 1.0f, 1e-6f);
    EXPECT_EQ(t.shotOutcomeBias, bias[level * 2 + 1]);
    EXPECT_EQ(t.shotOutcomeRange, 100);
    EXPECT_EQ(t.shotOffZonePercent, 55);
    EXPECT_EQ(t.shotPostPercent, 95);
    EXPECT_EQ(t.shotNoiseDivisor1, 1);
    EXPECT_EQ(t.shotNoiseDivisor2, 4);
  }
  g_GameSetup = saved;
  SLIDERS_ApplyMatchTuning();
}

TEST_F(GoalieShot, TheFallbackAimTurnsMissesTowardThePuckAndStaysInsideTheNet) {
  const float goal = AttackSign() * kGoal;
  CFVector3 target{};
  // From behind the goal line: 48 inside the net.
  Place(3, 100.0f, AttackSign() * (kGoal + 100.0f));
  GOALIESHOT_NoSaveAimPoint(SHOT_ON_NET, 2, &target, &Object(3));
  EXPECT_EQ(target, (CFVector3{0.0f, 96.0f, goal + AttackSign() * 48.0f}));
  // On net straight on: the zone's point, mirrored in x at the -z net.
  Place(3, 0.0f, AttackSign() * 2000.0f);
  PlacePuck(0.0f, AttackSign() * 2000.0f);
  GOALIESHOT_NoSaveAimPoint(SHOT_ON_NET, 5, &target, &Object(3));
  EXPECT_EQ(target, (CFVector3{AttackSign() * 96.0f, 32.0f, goal}));
  // Wide, from straight ahead: the lateral offset lies across the line of the shot.
  GOALIESHOT_NoSaveAimPoint(SHOT_WIDE_POSITIVE, 6, &target, &Object(3));
  EXPECT_NEAR(std::fabs(target.x), 168.0f, 0.01f);
  EXPECT_NEAR(target.z, goal, 0.01f);
  EXPECT_FLOAT_EQ(target.y, 96.0f);
  // A puck on the goal line's centre gives no direction: the net's centre.
  PlacePuck(0.0f, goal);
  GOALIESHOT_NoSaveAimPoint(SHOT_WIDE_POSITIVE, 6, &target, &Object(3));
  EXPECT_EQ(target, (CFVector3{0.0f, 96.0f, goal}));
  GOALIESHOT_NoSaveAimPoint(SHOT_ON_NET, 12, &target, &Object(3));
  EXPECT_EQ(target, (CFVector3{0.0f, 0.0f, goal}));
}

TEST_F(GoalieShot, AReadShotAimsAtTheScheduledSavesContact) {
  const int goalie = Opponent();
  const float sign = AttackSign();
  std::mt19937 random(5);
  std::uniform_real_distribution<float> across(-400.0f, 400.0f), out(700.0f, 2000.0f);
  int scheduled = 0;
  for (int trial = 0; trial < 60; ++trial) {
    G(goalie).goalie = GoalieFields{};
    G(goalie).ai = SGoalieAI{};
    const float x = across(random), z = sign * (kGoal - out(random));
    Place(3, x, z, sign < 0 ? kPi : 0.0f);
    PlacePuck(x, z);
    SHOT_Record().speed = 80;
    SHOT_Record().aim = -1;
    CFVector3 target{};
    GOALIESHOT_ReadShot(&G(goalie), &target, 80.0f, &Object(3), true);
    const PendingSave pending = GOALIESAVE_GetPending(&G(goalie));
    if (pending.animation == 0) {
      EXPECT_NEAR(std::fabs(target.z), kGoal, 240.0f) << "the fallback lies at the goal line";
      continue;
    }
    ++scheduled;
    EXPECT_EQ(target, pending.contact);
    EXPECT_TRUE(G(goalie).goalie.stateFlags & GOALIE_SAVE_COMMITTED);
    EXPECT_LT(std::fabs(GOALIESAVE_PlaneDistance(&G(goalie), 0, target)), 130.0f) << "at the goalie's pose";
  }
  EXPECT_GT(scheduled, 30) << "most reads show a save or a miss animation";
}

TEST_F(GoalieShot, EachReadShotIsReportedOnTheGeneralChannel) {
  const int goalie = Opponent();
  const float sign = AttackSign();
  Place(3, 100.0f, sign * 2500.0f, sign < 0 ? kPi : 0.0f);
  PlacePuck(100.0f, sign * 2500.0f);
  SHOT_Record().speed = 80;
  SHOT_Record().aim = 2;
  capturePrints(PRINT_GENERAL);
  CFVector3 target{};
  GOALIESHOT_ReadShot(&G(goalie), &target, 80.0f, &Object(3), false);
  PRINT_setchannel(PRINT_GENERAL, false);
  PRINT_setdevice(5, false);
  const std::string line = "GOALIESHOT_ReadShot - goalie " + std::to_string(goalie) + ": zone ";
  EXPECT_TRUE(printedLine(line)) << capturedPrints();
  EXPECT_TRUE(printedLine(", kind ")) << capturedPrints();
  EXPECT_TRUE(printedLine("save animation " + std::to_string(GOALIESAVE_GetPending(&G(goalie)).animation)));
  EXPECT_TRUE(printedLine(G(goalie).goalie.saveMade ? ", stopped" : ", not stopped")) << capturedPrints();
}

// Saves are neither certain nor impossible, and a better goalie stops more.
TEST_F(GoalieShot, SaveFractionsRiseWithTheGoaliesRating) {
  const int goalie = Opponent();
  const float sign = AttackSign();
  // An average shooter's shots from anywhere inside the zone.
  for (uint8_t& r : SKATER_Get(3)->ratings) r = 75;
  auto fraction = [&](int rating) {
    SetGoalieRatings(goalie, rating);
    g_AIRandomState = 2024;
    std::mt19937 random(9);
    std::uniform_real_distribution<float> across(-900.0f, 900.0f), out(300.0f, 2800.0f);
    std::uniform_int_distribution<int> speed(100, 250), zone(0, 8);
    int stopped = 0;
    for (int shot = 0; shot < 1000; ++shot) {
      const float x = across(random), z = sign * (kGoal - out(random));
      Place(3, x, z, sign < 0 ? kPi : 0.0f);
      PlacePuck(x, z);
      SHOT_Record().speed = static_cast<int16_t>(speed(random));
      GOALIESHOT_ShotQuality(&Object(3));
      stopped += GOALIESHOT_TestSave(zone(random), &G(goalie));
    }
    return stopped / 1000.0;
  };
  const double weak = fraction(60), strong = fraction(95);
  // About 0.69 and 0.86 with these shots.
  EXPECT_GT(weak, 0.5);
  EXPECT_LT(weak, 0.85);
  EXPECT_GT(strong, 0.75);
  EXPECT_LT(strong, 0.97);
  EXPECT_GT(strong, weak + 0.08);
}

}  // namespace
