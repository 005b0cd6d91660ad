#include "cmn/ai/offence/decision_scoring.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "cmn/ai/ai_random.h"
#include "cmn/ai/ai_tuning.h"
#include "cmn/ai/dekes/deke.h"
#include "cmn/ai/locomotion/locomotion.h"
#include "cmn/ai/movement/movement.h"
#include "cmn/ai/offence/decision_tables.h"
#include "cmn/ai/offence/decision_world_fixture.h"
#include "cmn/ai/offence/offensive_coach.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/ai/world/attack_frame.h"
#include "cmn/ai/world/world_feed.h"
#include "captured_prints.h"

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
// shot machine releases the shot. Wide of it the shot leads, which without a
// deke arms his shot machine all the same: he winds up to shoot.
TEST_F(Decisions, ACarrierInTheZoneWindsUpToShoot) {
  struct Row {
    float x, along;
    int option;
    int32_t releaseFlag;
  };
  const Row rows[] = {{0.0f, 3400.0f, PCAI_OPTION_HOLD, 0}, {1800.0f, 3000.0f, PCAI_OPTION_SHOOT, 0}};
  for (const Row& r : rows) {
    OnIce(2, r.x, r.along);
    Role(2).zoneFlags = SKATER_ClassifyRegion(r.x, r.along);
    List(0, {2});
    SettleWithPuck(2);
    SHOTM_Get(2)->releaseFlag = 1;
    ASSERT_TRUE(SHOTM_Get(2)->IsReady());
    EXPECT_EQ(PCAI_Decide(0, &Role(2), SKATER_Get(2), &Object(2)), r.option) << r.x;
    EXPECT_EQ(SHOTM_Get(2)->releaseFlag, r.releaseFlag) << r.x;
  }
}

// A skater who has just picked up a loose puck may only shoot until his
// waiting frames pass; short of the attacking zone, without a deke, that
// starts nothing, so a pickup in his own end is carried up the ice, not
// cleared or dumped at once. In the attacking zone he winds up to shoot.
TEST_F(Decisions, AFreshPickupShootsOnlyInTheAttackingZone) {
  struct Row {
    float along;
    int play;
    int32_t releaseFlag;
  };
  const Row rows[] = {{-3900.0f, 6, 1}, {-2000.0f, 6, 1}, {500.0f, 7, 1}, {1075.0f, 7, 1}, {1077.0f, 0, 0},
                      {2000.0f, 0, 0}};
  for (const Row& r : rows) {
    OnIce(2, 144.0f, r.along);
    Role(2).zoneFlags = SKATER_ClassifyRegion(144.0f, r.along);
    List(0, {2});
    GivePuck(2);
    CPuckReceive::OnReceive(SKATER_Get(2));
    SHOT_ReleaseRecord().passer = 0;
    ShotMachine& machine = *SHOTM_Get(2);
    machine.releaseFlag = 1;
    machine.armTime = -1;
    EXPECT_EQ(PCAI_Decide(r.play, &Role(2), SKATER_Get(2), &Object(2)), PCAI_OPTION_SHOOT) << r.along;
    EXPECT_EQ(machine.releaseFlag, r.releaseFlag) << r.along;
    EXPECT_EQ(machine.armTime == -1, r.releaseFlag == 1) << r.along;
    EXPECT_EQ(SHOT_ReleaseRecord().passer, 0u) << r.along;
    EXPECT_EQ(AI_GetPuck()->puck.owner, 2) << r.along;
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

// A carrier whose pass animation is under way (the puck still on his stick
// until its release frame) keeps it: the next decision, to wind up in the
// slot or to shoot from the zone, starts nothing that would replace it and
// lose the pass. Once no release is under way the same decision acts.
TEST_F(Decisions, APassUnderWayIsNotReplacedByTheNextDecision) {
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
    ShotMachine& machine = *SHOTM_Get(2);
    machine.releaseFlag = 1;
    ASSERT_TRUE(SHOT_ReleasePuck(&Object(2), Object(2).Heading(), 3000, PASS_GROUND, nullptr));
    ASSERT_TRUE(SHOT_ReleaseUnderWay(&Object(2)));
    EXPECT_EQ(PCAI_Decide(0, &Role(2), SKATER_Get(2), &Object(2)), r.option) << r.x;
    EXPECT_EQ(machine.releaseFlag, 1) << r.x << ": the pass animation stays";
    Object(2).Action()->stateWord = 0;  // the pass animation over
    ASSERT_FALSE(SHOT_ReleaseUnderWay(&Object(2)));
    EXPECT_EQ(PCAI_Decide(0, &Role(2), SKATER_Get(2), &Object(2)), r.option) << r.x;
    EXPECT_EQ(machine.releaseFlag, 0) << r.x << ": he winds up";
  }
}

// The offence line of the general channel names the carrier's decision and
// a pass's receiver; a carrier who has not decided yet shows none.
TEST_F(Decisions, TheOffenceLineShowsTheCarriersDecision) {
  OnIce(2, 0.0f, 2000.0f);
  OnIce(4, 200.0f, 3300.0f);
  Role(2).zoneFlags = 0x8;
  Role(4).zoneFlags = 0x2;
  Role(2).innerMask = Role(2).outerMask = 0x38;
  List(0, {4, 2});
  SettleWithPuck(2);
  ASSERT_EQ(PCAI_Decide(0, &Role(2), SKATER_Get(2), &Object(2)), PCAI_OPTION_PASS);
  // The line as the coach prints it at a second's frame, the pass not yet taken.
  SKATER_ReleasePuck();
  GivePuck(2);
  const auto line = [] {
    capturePrints(PRINT_GENERAL);
    g_AD.aiFrame = 0;
    SKATER_SetAttackingTeam(0);
    OFFCOACH_Update();
    PRINT_setchannel(PRINT_GENERAL, false);
    PRINT_setdevice(5, false);
    return capturedPrints();
  };
  EXPECT_NE(line().find("carrier 2 decision pass receiver 4\n"), std::string::npos) << capturedPrints();
  SKATER_ReleasePuck();
  GivePuck(4);
  EXPECT_NE(line().find("carrier 4 decision none receiver -1\n"), std::string::npos) << capturedPrints();
}

// A hard-pressed carrier with nobody to pass to skates on: in his own zone
// he keeps the puck winding up, short of the far blue line he shoots it
// away, beyond it he chips it into the corner of the attacked end.
TEST_F(Decisions, APressedCarrierSkatesOnByWhereHeIs) {
  struct Row {
    float along;
    int play;
    bool chip;
    bool armed;
  };
  const Row rows[] = {{-2000.0f, 6, false, false}, {500.0f, 0, false, true}, {2000.0f, 0, true, false}};
  for (const Row& r : rows) {
    OnIce(2, 600.0f, r.along);
    Role(2).zoneFlags = SKATER_ClassifyRegion(600.0f, r.along);
    Role(2).innerMask = Role(2).outerMask = 0xFF;
    List(0, {2});
    SettleWithPuck(2);
    Object(2).Action()->stateWord = 0;
    SHOT_ReleaseRecord().passer = 0;
    ShotMachine& machine = *SHOTM_Get(2);
    machine.releaseFlag = 1;
    machine.armTime = -1;
    EXPECT_EQ(PCAI_Decide(r.play, &Role(2), SKATER_Get(2), &Object(2)), PCAI_OPTION_SKATE) << r.along;
    const bool chipped = SHOT_ReleaseRecord().passer == SHOT_ObjectWord(&Object(2));
    EXPECT_EQ(chipped, r.chip) << r.along;
    if (r.chip) {
      EXPECT_EQ(SHOT_ReleaseRecord().passType, 1);
      // Toward the corner on his side of the attacked end.
      const float end = AI_GetAttackedNet(&Object(2))->Position().z < 0.0f ? -1.0f : 1.0f;
      const float heading = SHOT_ReleaseRecord().heading.Value();
      EXPECT_GT(std::sin(heading) * Object(2).Position().x, 0.0f);
      EXPECT_GT(std::cos(heading) * end, 0.0f);
    } else {
      EXPECT_EQ(machine.releaseFlag, 0) << r.along;
      EXPECT_EQ(machine.armTime != -1, r.armed) << r.along;
    }
  }
}

// Beyond the attacked goal line the net's mouth faces away: the shot scores
// nothing there, so the carrier of either team never chooses it, and a hold
// keeps the puck without winding up. On the line and in front of it he
// still winds up to shoot.
TEST_F(Decisions, NoShotFromBeyondTheAttackedGoalLine) {
  struct Row {
    float x, along;
    bool beyond;
  };
  const Row rows[] = {{0.0f, 4176.0f, false},   {1800.0f, 4000.0f, false}, {0.0f, 4177.0f, true},
                      {100.0f, 4569.0f, true},  {-1110.0f, 4551.0f, true}, {2000.0f, 4700.0f, true}};
  for (int carrier : {2, 22}) {
    for (const Row& r : rows) {
      SCOPED_TRACE(testing::Message() << "carrier " << carrier << " at " << r.x << ", " << r.along);
      OnIce(carrier, r.x, r.along);
      Role(carrier).zoneFlags = SKATER_ClassifyRegion(r.x, r.along);
      List(SKATER_TeamOf(carrier), {carrier});
      SettleWithPuck(carrier);
      ShotMachine& machine = *SHOTM_Get(carrier);
      machine.releaseFlag = 1;
      machine.armTime = -1;
      for (int play = 0; play < 8; ++play)
        EXPECT_EQ(PCAI_ShootScore(play, &Object(carrier)) == PCAI_NO_SCORE, r.beyond) << "play " << play;
      const int option = PCAI_Decide(0, &Role(carrier), SKATER_Get(carrier), &Object(carrier));
      if (r.beyond) {
        EXPECT_NE(option, PCAI_OPTION_SHOOT);
        EXPECT_EQ(machine.releaseFlag, 1) << "he does not wind up";
      } else {
        EXPECT_EQ(machine.releaseFlag, 0) << "he winds up";
      }
      SKATER_ReleasePuck();
      SKATER_Get(carrier)->presence = 0;
    }
  }
}

// A scene and its end-to-end mirror (every player of the other team, every
// point and heading turned half a turn about centre ice, positions read in
// each team's attacking frame as the coach reads them) score every option
// alike and choose the same option and the mirrored receiver.
TEST_F(Decisions, AMirroredSceneGivesTheMirroredDecision) {
  std::mt19937 random(84);
  std::uniform_real_distribution<float> across(-2300.0f, 2300.0f), along(-4700.0f, 4700.0f), turn(0.0f, 6.2831853f);
  std::uniform_int_distribution<int> mask(0, 255), ratings(40, 99);
  // Carrier, two team-mates, two opponents; the mirror's handles are the other team's.
  constexpr int kScene[] = {2, 3, 4, 26, 27};
  const auto mirrorOf = [](int handle) { return handle < 20 ? handle + 20 : handle - 20; };
  // Each coach reads his own team's lists, as after the match start.
  for (int team : {0, 1}) MATCH_GetCoach(team).teamIndex = static_cast<uint8_t>(team);
  int passes = 0, shots = 0;
  for (int scene = 0; scene < 300; ++scene) {
    struct Spot {
      float x, z, facing;
      uint8_t nearMask, farMask;
      uint8_t rating;
    } spots[5];
    for (Spot& spot : spots)
      spot = {across(random), along(random), turn(random), static_cast<uint8_t>(mask(random)),
              static_cast<uint8_t>(mask(random)), static_cast<uint8_t>(ratings(random))};
    float scores[2][6] = {};
    int options[2] = {}, receivers[2] = {};
    for (int side = 0; side < 2; ++side) {
      for (int handle = 0; handle < SKATER_PLAYERS; ++handle) SKATER_Get(handle)->presence = 0;
      const float sign = side == 0 ? 1.0f : -1.0f;
      for (int i = 0; i < 5; ++i) {
        const int handle = side == 0 ? kScene[i] : mirrorOf(kScene[i]);
        const Spot& spot = spots[i];
        SKATER_Get(handle)->presence = 2;
        Object(handle).fields.active = 1;
        Place(handle, sign * spot.x, sign * spot.z, spot.facing + (side == 0 ? 0.0f : 3.14159265f));
        AttackPoint own{}, other{};
        ATTACK_PlayerPosition(sign * spot.x, sign * spot.z, ATTACK_UsesFrameA(SKATER_TeamOf(handle)), &own, &other);
        RoleRecord& role = Role(handle);
        role.ownX = own.x;
        role.ownZ = own.z;
        role.zoneFlags = SKATER_ClassifyRegion(own.x, own.z);
        role.innerMask = spot.nearMask;
        role.outerMask = spot.farMask;
        for (uint8_t& r : SKATER_Get(handle)->ratings) r = spot.rating;
      }
      const int carrier = side == 0 ? kScene[0] : mirrorOf(kScene[0]);
      const int team = SKATER_TeamOf(carrier);
      List(team, {side == 0 ? 3 : 23, side == 0 ? 4 : 24, carrier});
      SettleWithPuck(carrier);
      const int play = scene % 8;
      CAIObject* receiver = nullptr;
      scores[side][0] = PCAI_ShootScore(play, &Object(carrier));
      scores[side][1] = PCAI_HoldScore(play, &Object(carrier));
      scores[side][2] = PCAI_SkateScore(play, &Object(carrier));
      scores[side][3] = PCAI_PassBase(play, &Object(carrier));
      scores[side][4] = PCAI_BestReceiver(play, &Object(carrier), &receiver);
      scores[side][5] = static_cast<float>(PCAI_DekeGate(&Object(carrier)));
      options[side] = PCAI_ChooseOption(play, SKATER_Get(carrier), &Object(carrier), &receiver);
      receivers[side] = receiver ? (side == 0 ? receiver->Handle() : mirrorOf(receiver->Handle())) : -1;
      SKATER_ReleasePuck();
    }
    SCOPED_TRACE(testing::Message() << "scene " << scene);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(scores[0][i], scores[1][i], 0.01f) << "score " << i;
    EXPECT_EQ(options[0], options[1]);
    EXPECT_EQ(receivers[0], receivers[1]);
    passes += options[0] == PCAI_OPTION_PASS;
    shots += options[0] == PCAI_OPTION_SHOOT;
  }
  EXPECT_GT(passes, 0);
  EXPECT_GT(shots, 0);
}

TEST_F(Decisions, DekeGateAOnARushWithDefendersBack) {
  struct Row {
    float along;
    uint8_t nearMask;
    int attackersUp;
    bool opponentClose;
    int gate;
  };
  const Row rows[] = {
      {2000.0f, 0x01, 2, false, 1},  {2000.0f, 0x01, 3, false, 0}, {2000.0f, 0x00, 0, false, 0},
      {0.0f, 0x01, 0, false, 1},     {0.0f, 0x01, 1, false, 0},    {-1400.0f, 0x01, 0, false, 0},
      {2000.0f, 0x01, 0, true, 0},
  };
  for (const Row& r : rows) {
    OnIce(2, 0.0f, r.along);
    SKATER_Get(2)->ratings[8] = 100;
    Role(2).innerMask = r.nearMask;
    MATCH_GetCoach(0).rushDefenders = 1;
    MATCH_GetCoach(0).rushAttackers = r.attackersUp;
    if (r.opponentClose)
      OnIceInFrameOf(22, 2, 200.0f, r.along + 200.0f);
    else
      SKATER_Get(22)->presence = 0;
    EXPECT_EQ(PCAI_DekeGate(&Object(2)), r.gate) << r.along << " " << int(r.nearMask) << " " << r.attackersUp;
  }
  // The rating must beat the level's limit.
  OnIce(2, 0.0f, 2000.0f);
  SKATER_Get(22)->presence = 0;
  MATCH_GetCoach(0).rushAttackers = 0;
  SKATER_Get(2)->ratings[8] = static_cast<uint8_t>(AI_Tuning.dekeLimitA);
  EXPECT_EQ(PCAI_DekeGate(&Object(2)), 0);
}

TEST_F(Decisions, ALateReceiverBeyondTheBlueLineDuringALineCallScoresNothing) {
  OnIce(2, 0.0f, 0.0f);
  OnIce(4, 0.0f, 1600.0f);
  const float open = PCAI_ScoreReceiverLate(7, &Object(2), &Object(4));
  EXPECT_FLOAT_EQ(open, PCAI_ScoreReceiverWide(7, &Object(2), &Object(4)));
  g_PlayGlob.rules.offsideCandidate = 1;
  AI_FeedRulesWorld();
  EXPECT_FLOAT_EQ(PCAI_ScoreReceiverLate(7, &Object(2), &Object(4)), -99999.9f);
  EXPECT_FLOAT_EQ(Role(4).optionScore, -99999.9f);
  g_PlayGlob.rules.offsideCandidate = 0;
}

// A computer team's player takes the puck with a one-timer where he would
// wind up deep in the attacking zone or skate it on in his own zone.
TEST_F(Decisions, AComputerTeamsOneTimerFollowsTheDecision) {
  struct Row {
    float along;
    uint8_t masks;
    int32_t answer;
  };
  const Row rows[] = {{3400.0f, 0x00, 1}, {1796.0f, 0x00, 0}, {4032.0f, 0x00, 0}, {-2000.0f, 0xFF, 1},
                      {-2000.0f, 0x00, 0}, {0.0f, 0xFF, 0}};
  for (const Row& r : rows) {
    OnIce(2, 0.0f, r.along);
    Role(2).zoneFlags = SKATER_ClassifyRegion(0.0f, r.along);
    Role(2).innerMask = Role(2).outerMask = r.masks;
    List(0, {2});
    ASSERT_FALSE(MATCH_GetCoach(0).UserControlled());
    EXPECT_EQ(MATCH_GetCoach(0).WantsOneTimer(&Object(2)), r.answer) << r.along << " " << int(r.masks);
  }
}

// Through gate B a computer carrier dekes exactly when his draw in 100 is
// at most the deke percentage, and his deke gets move 33.
TEST_F(Decisions, AComputerCarrierDekesByTheDekePercentage) {
  OnIce(2, 0.0f, 3200.0f);
  SKATER_Get(2)->ratings[8] = 100;
  ASSERT_EQ(PCAI_DekeGate(&Object(2)), 2);
  int dekes = 0;
  for (uint32_t seed = 1; seed <= 200; ++seed) {
    GivePuck(2);
    Object(2).Action()->flags = 0;
    DEKE_Record().specialMove = -1;
    DEKEQ_Clear();
    g_AIRandomState = seed * 2654435761u;
    const uint32_t saved = g_AIRandomState;
    const bool expected = AI_Random(100) <= AI_Tuning.dekePercent;
    g_AIRandomState = saved;
    EXPECT_EQ(PCAI_ShootOrDeke(&Object(2)), expected) << seed;
    if (expected) {
      EXPECT_EQ(DEKE_Record().specialMove, 33) << seed;
    }
    dekes += expected;
  }
  EXPECT_GT(dekes, 5);
  Object(2).Action()->flags = 0;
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

// With an open team-mate the goalie passes exactly when his draw comes out
// below twice rating 10 in 1000 out of his crease, below rating 6 in 500 in it.
TEST_F(Decisions, AGoaliePassesToAnOpenTeamMateByHisDraw) {
  OnIce(18, 0.0f, -3800.0f);
  OnIce(3, 400.0f, -2500.0f);
  SKATER_Get(18)->ratings[10] = 60;
  SKATER_Get(18)->ratings[6] = 70;
  List(0, {3, 18});
  struct Mode {
    bool support;
    int32_t range, below;
  };
  for (const Mode& mode : {Mode{false, 1000, 120}, Mode{true, 500, 70}}) {
    int passes = 0;
    for (uint32_t seed = 1; seed <= 300; ++seed) {
      GivePuck(18);
      CPuckReceive::OnReceive(SKATER_Get(18));
      Object(18).Action()->stateWord = 0;
      SHOT_KindWord(&Object(18)) = 0;
      SHOT_ReleaseRecord().passer = 0;
      g_AIRandomState = seed * 2654435761u;
      const uint32_t saved = g_AIRandomState;
      const bool expected = AI_Random(mode.range) < mode.below;
      g_AIRandomState = saved;
      if (mode.support)
        EXPECT_EQ(PCAI_DecideSupport(&Object(18)), expected ? 2 : 1) << seed;
      else
        PCAI_DecideWithPuck(&Object(18));
      const bool passed = SHOT_ReleaseRecord().passer == SHOT_ObjectWord(&Object(18));
      EXPECT_EQ(passed, expected) << seed;
      passes += passed;
    }
    EXPECT_GT(passes, 10) << mode.support;
  }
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
