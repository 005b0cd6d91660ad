#include "cmn/ai/offence/decision_scoring.h"

#include <gtest/gtest.h>

#include <cmath>

#include "cmn/ai/ai_random.h"
#include "cmn/ai/ai_tuning.h"
#include "cmn/ai/locomotion/locomotion.h"
#include "cmn/ai/movement/movement.h"
#include "cmn/ai/offence/decision_tables.h"
#include "cmn/ai/offence/decision_world_fixture.h"
#include "cmn/ai/state/match_state.h"

namespace {

class Decisions : public DecisionWorld {
 protected:
  // The frames of the puck-receive record pass beyond a fresh receiver's wait.
  static void SettleWithPuck(int handle) {
    GivePuck(handle);
    CPuckReceive::OnReceive(SKATER_Get(handle));
    for (int i = 0; i <= AI_Tuning.passWaitFrames; ++i) CPuckReceive::DoFrame();
  }
};

TEST_F(Decisions, AReceiverShortOfTheBlueLineIsNeverChosenOverOneBeyondIt) {
  OnIce(2, 0.0f, 2000.0f);
  OnIce(3, 300.0f, 1315.0f);
  OnIce(4, -300.0f, 2600.0f);
  Role(3).zoneFlags = Role(4).zoneFlags = 0x2;
  for (auto order : {0, 1}) {
    if (order == 0)
      List(0, {3, 4, 2});
    else
      List(0, {4, 3, 2});
    for (int play = 0; play <= 5; ++play) {
      EXPECT_EQ(PCAI_ScoreReceiver(play, &Object(2), &Object(3)), PCAI_NO_SCORE);
      EXPECT_EQ(Role(3).optionScore, PCAI_NO_SCORE);
      CAIObject* receiver = nullptr;
      PCAI_BestReceiver(play, &Object(2), &receiver);
      EXPECT_EQ(receiver, &Object(4)) << "play " << play;
    }
  }
  // The wide play has no blue-line rule.
  EXPECT_GT(PCAI_ScoreReceiverWide(6, &Object(2), &Object(3)), PCAI_NO_SCORE + 1000.0f);
  // At the line itself the receiver counts.
  PlaceInAttack(3, 300.0f, 1316.0f);
  EXPECT_GT(PCAI_ScoreReceiver(0, &Object(2), &Object(3)), PCAI_NO_SCORE + 1000.0f);
}

TEST_F(Decisions, ATeamMateBehindBeyondThePassRangeCostsThePlaysPenalty) {
  OnIce(2, 0.0f, 2000.0f);
  OnIce(4, 0.0f, 2000.0f - 700.0f);
  List(0, {4, 2});
  for (int play = 6; play <= 7; ++play) {
    CAIObject* receiver = nullptr;
    const float best = PCAI_BestReceiver(play, &Object(2), &receiver);
    ASSERT_EQ(receiver, &Object(4));
    const float expected = PCAI_ScoreReceiverWide(play, &Object(2), &Object(4)) - PCAI_BehindPenalty(play) +
                           PCAI_PassBase(play, &Object(2));
    EXPECT_FLOAT_EQ(best, expected) << play;
  }
  // Within the range nothing is taken off.
  PlaceInAttack(4, 0.0f, 2000.0f - 600.0f);
  CAIObject* receiver = nullptr;
  EXPECT_FLOAT_EQ(PCAI_BestReceiver(6, &Object(2), &receiver),
                  PCAI_ScoreReceiverWide(6, &Object(2), &Object(4)) + PCAI_PassBase(6, &Object(2)));
}

TEST_F(Decisions, AFreshReceiverCannotPassForTheWaitingFrames) {
  OnIce(2, 0.0f, 1800.0f);
  OnIce(4, 0.0f, 3000.0f);
  List(0, {4, 2});
  GivePuck(2);
  CPuckReceive::OnReceive(SKATER_Get(2));
  CAIObject* receiver = &Object(0);
  for (int frame = 0; frame <= AI_Tuning.passWaitFrames; ++frame) {
    PCAI_ChooseOption(0, SKATER_Get(2), &Object(2), &receiver);
    EXPECT_EQ(receiver, nullptr) << frame;
    CPuckReceive::DoFrame();
  }
  PCAI_ChooseOption(0, SKATER_Get(2), &Object(2), &receiver);
  EXPECT_EQ(receiver, &Object(4));
}

// The option scores of an unpressed carrier in the slot facing the net,
// worked out by hand: ratings 75, ten minutes left, full strength.
TEST_F(Decisions, OptionScoresOfACarrierInTheSlot) {
  OnIce(2, 0.0f, 3400.0f);
  Role(2).zoneFlags = 0x2;
  const float skill = 0.2f * 5 * 75;
  EXPECT_FLOAT_EQ(PCAI_ShootScore(0, &Object(2)), 300.0f + skill + 18.0f);
  EXPECT_FLOAT_EQ(PCAI_HoldScore(0, &Object(2)), 450.0f + 37.5f + 45.0f);
  EXPECT_FLOAT_EQ(PCAI_SkateScore(0, &Object(2)), 0.0f);
  EXPECT_FLOAT_EQ(PCAI_PassBase(0, &Object(2)), 110.0f + 18.75f);
  // An opponent in front: the shot loses the front penalty and the goalie
  // gap but gains the net lane; the hold loses it x 1.05 and the net pressure.
  Role(2).innerMask = 0x01 | 0x04;
  EXPECT_FLOAT_EQ(PCAI_ShootScore(0, &Object(2)), 300.0f + skill + 37.5f - 120.0f);
  EXPECT_FLOAT_EQ(PCAI_HoldScore(0, &Object(2)), 450.0f + 37.5f + 45.0f - 45.0f - (68.25f + 55.0f));
  EXPECT_FLOAT_EQ(PCAI_SkateScore(0, &Object(2)), 120.0f);
  Role(2).innerMask = 0;
  // The empty net and the last seconds.
  MATCH_GetOnIce(1).goalieAway = 1;
  EXPECT_FLOAT_EQ(PCAI_HoldScore(0, &Object(2)), 450.0f + 37.5f + 45.0f + 300.0f);
  EXPECT_FLOAT_EQ(PCAI_SkateScore(0, &Object(2)), -300.0f);
  MATCH_GetOnIce(1).goalieAway = 0;
  CLOCK_SetSeconds(4);
  EXPECT_FLOAT_EQ(PCAI_HoldScore(0, &Object(2)), 450.0f + 37.5f + 45.0f + 600.0f);
  // Short of the blue line the skate score takes the clock and the net's octant.
  OnIce(2, 0.0f, 0.0f);
  Role(2).zoneFlags = 0x2000;
  EXPECT_FLOAT_EQ(PCAI_SkateScore(7, &Object(2)), 260.0f + 600.0f + 45.0f);
}

// In the slot the hold weight leads: he keeps the puck winding up and his
// shot machine releases the shot; wide of it the shot itself leads.
TEST_F(Decisions, ACarrierInTheSlotWindsUpToShoot) {
  struct Row {
    float x, along;
    int option;
  };
  const Row rows[] = {{0.0f, 3400.0f, PCAI_OPTION_HOLD}, {1800.0f, 3000.0f, PCAI_OPTION_SHOOT}};
  for (const Row& r : rows) {
    OnIce(2, r.x, r.along);
    Role(2).zoneFlags = SKATER_ClassifyRegion(r.x, r.along);
    List(0, {2});
    SettleWithPuck(2);
    SHOTM_Get(2)->releaseFlag = 1;
    ASSERT_TRUE(SHOTM_Get(2)->IsReady());
    EXPECT_EQ(PCAI_Decide(0, &Role(2), SKATER_Get(2), &Object(2)), r.option) << r.x;
    EXPECT_EQ(SHOTM_Get(2)->releaseFlag, 0) << "the shot machine is to wind up";
  }
}

TEST_F(Decisions, APressedCarrierWithAnOpenTeamMatePasses) {
  OnIce(2, 0.0f, 2000.0f);
  OnIce(4, 200.0f, 3300.0f);
  Role(2).zoneFlags = 0x8;
  Role(4).zoneFlags = 0x2;
  Role(2).innerMask = Role(2).outerMask = 0x38;  // opponents behind him, none in the lane
  List(0, {4, 2});
  SettleWithPuck(2);
  EXPECT_EQ(PCAI_Decide(0, &Role(2), SKATER_Get(2), &Object(2)), PCAI_OPTION_PASS);
  EXPECT_EQ(SHOT_ReleaseRecord().passer, SHOT_ObjectWord(&Object(2)));
  // A user's carrier is left to the user.
  SHOT_ReleaseRecord().passer = 0;
  Object(2).Action()->stateWord = 0;
  Skating(2).canSkate.controller = 0;
  EXPECT_EQ(PCAI_Decide(0, &Role(2), SKATER_Get(2), &Object(2)), 0);
  EXPECT_EQ(SHOT_ReleaseRecord().passer, 0u);
}

TEST_F(Decisions, DekeGateBOnlyWithTheNetStraightAhead) {
  OnIce(2, 0.0f, 3200.0f);
  SKATER_Get(2)->ratings[8] = 100;
  const CFVector3 net = AI_GetAttackedNet(&Object(2))->Position();
  int passed = 0;
  for (int step = 0; step < 32; ++step) {
    const CFVector3 at = Object(2).Position();
    Place(2, at.x, at.z, static_cast<float>(step) * 3.14159265f / 16.0f);
    const int octant = AI_OctantToTarget(&Object(2), net);
    EXPECT_EQ(PCAI_DekeGate(&Object(2)), octant == 0 ? 2 : 0) << "facing step " << step << " octant " << octant;
    passed += octant == 0;
  }
  EXPECT_GT(passed, 0);
}

TEST_F(Decisions, DekeGateBBounds) {
  struct Row {
    float x, along;
    int rating8;
    bool stopped;
    int gate;
  };
  const int limit = AI_Tuning.dekeLimitB;
  const Row rows[] = {
      {0.0f, 4176.0f - 480.0f, 100, false, 2},  {0.0f, 4176.0f - 479.0f, 100, false, 0},
      {0.0f, 4176.0f - 1728.0f, 100, false, 2}, {0.0f, 4176.0f - 1729.0f, 100, false, 0},
      {0.0f, 4176.0f - 1920.0f, 100, true, 2},  {0.0f, 4176.0f - 1921.0f, 100, true, 0},
      {719.0f, 3000.0f, 100, false, 2},         {-720.0f, 3000.0f, 100, false, 0},
      {0.0f, 3000.0f, limit, false, 0},         {0.0f, 3000.0f, limit + 1, false, 2},
      {0.0f, 3000.0f, limit - 10, true, 0},     {0.0f, 3000.0f, limit - 9, true, 2},
  };
  for (const Row& r : rows) {
    OnIce(2, r.x, r.along);
    const CFVector3 at = Object(2).Position();
    Place(2, at.x, at.z, VEC3_AngleTo(at, AI_GetAttackedNet(&Object(2))->Position()).Value());
    SKATER_Get(2)->ratings[8] = static_cast<uint8_t>(r.rating8);
    g_AD.clockStopped = r.stopped ? 1 : 0;
    EXPECT_EQ(PCAI_DekeGate(&Object(2)), r.gate) << r.x << " " << r.along << " " << r.rating8 << " " << r.stopped;
  }
  g_AD.clockStopped = 0;
}

// With no open team-mate and nobody near, a goalie holding rating 10 at 50
// dumps the puck exactly when the draw in 1500 comes out below 50.
TEST_F(Decisions, AGoalieWithoutAReceiverDumpsWithChance50In1500) {
  OnIce(18, 0.0f, -3800.0f);
  SKATER_Get(18)->ratings[10] = 50;
  List(0, {18});
  int dumps = 0;
  for (uint32_t seed = 1; seed <= 600; ++seed) {
    GivePuck(18);
    Object(18).Action()->stateWord = 0;
    SHOT_KindWord(&Object(18)) = 0;
    SHOT_ReleaseRecord().passer = 0;
    g_AIRandomState = seed * 2654435761u;
    const uint32_t saved = g_AIRandomState;
    const bool expected = AI_Random(1500) < 50;
    g_AIRandomState = saved;
    PCAI_DecideWithPuck(&Object(18));
    const bool dumped = SHOT_ReleaseRecord().passer == SHOT_ObjectWord(&Object(18));
    EXPECT_EQ(dumped, expected) << seed;
    dumps += dumped;
  }
  EXPECT_GT(dumps, 5);
  EXPECT_LT(dumps, 45);
}

TEST_F(Decisions, AGoalieCoversAPuckHeldPastTheLimit) {
  OnIce(18, 0.0f, -3800.0f);
  List(0, {18});
  GivePuck(18);
  CPuckReceive::OnReceive(SKATER_Get(18));
  SKATER_Get(18)->ratings[10] = 0;
  for (int i = 0; i < AI_Tuning.goalieHoldLimit - 30; ++i) CPuckReceive::DoFrame();
  EXPECT_EQ(PCAI_DecideSupport(&Object(18)), 1);
  CPuckReceive::DoFrame();
  EXPECT_EQ(PCAI_DecideSupport(&Object(18)), 0);
  static_cast<tGoalie&>(Object(18)).goalie.stance = 3;
  EXPECT_EQ(PCAI_DecideSupport(&Object(18)), 1) << "only in stance 0";
  static_cast<tGoalie&>(Object(18)).goalie.stance = 0;
}

}  // namespace
