/*
 * Exercises the team-level decisions on a small staged rink: which team attacks, which zone the
 * attack is in, when the entry play starts, how bold the tactics are, when the goalie comes out,
 * who fills which position and how long a defender pursues a target. A test puts players on the
 * ice, links the ordered lists, places the puck, calls one coach function or a whole step, and
 * reads the result from the coach, role and on-ice records. Those records, the clock, the period
 * and the random state are global, so loops must restore their inputs for each row and tests put
 * back the period or flow state they change.
 */
#include "cmn/ai/offence/offensive_coach.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "cmn/ai/ai_random.h"
#include "cmn/ai/ai_tuning.h"
#include "cmn/ai/faceoff/faceoff.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/offence/attack_world_fixture.h"
#include "cmn/ai/offence/tactical_assignment.h"
#include "cmn/ai/prediction/puck_predictor.h"
#include "cmn/ai/puck/puck_reports.h"
#include "cmn/ai/sliders/sliders.h"
#include "cmn/ai/world/attack_frame.h"

namespace {

// The helpers are static because the match state they read and write is global and not held by the
// fixture.
class OffensiveCoach : public AttackWorld {
 protected:
  // Sets the puck's trajectory and then runs the predictor with zero velocity, so both describe
  // the same puck at rest. Moving only one would leave them disagreeing about where it is.
  static void PuckAt(float x, float z) {
    PUCKTRJ_Get()->InitPosition(x, 0, z);
    PUCKPRED_Get()->Update(CFVector3{x, 0, z}, CFVector3{0, 0, 0}, 61.0f);
  }
  // Lists the filled positions in ascending order, a negative handle meaning empty. Slot 0 is left
  // out, so the result covers positions 1 to 6 only.
  static std::vector<int> Positions(int team) {
    std::vector<int> held;
    for (int position = 1; position <= 6; ++position)
      if (MATCH_GetOnIce(team).coverage[position] >= 0) held.push_back(position);
    return held;
  }
  // Sets the base levels that COACH_SetComputerTacticLevels starts from; the tests read the
  // outcome through ActiveTactics().
  static void Levels(int team, int offence, int defence) {
    MATCH_GetCoach(team).tactics.offenceLevel = static_cast<uint8_t>(offence);
    MATCH_GetCoach(team).tactics.defenceLevel = static_cast<uint8_t>(defence);
  }
  // Defender 22 at the origin pursues 2 at (0, z); his team-mate 23 carries
  // the puck, so it is not idle and the target does not carry it.
  static void PursuitScene(float z) {
    // OnIce makes the three present and active; the Place calls then set world coordinates. With
    // 22 at the origin, the distance to his target is simply the size of z.
    for (int h : {2, 22, 23}) OnIce(h, 0.0f, 0.0f);
    Place(22, 0.0f, 0.0f);
    Place(2, 0.0f, z);
    Place(23, 500.0f, 0.0f);
    GivePuck(23);
  }
  // Replaces the two lowest bits of the rules word and keeps the rest. The level must lie between
  // 0 and 3, as a larger one would spill into the neighbouring bits.
  static void Difficulty(int level) { g_GameSetup.data.rulesWord = (g_GameSetup.data.rulesWord & ~3u) | unsigned(level); }
};

// Player 2 is the rearmost attacker. Team 0 loses the attack only when the loose puck is strictly
// nearer its net than he is and he is not the one chasing it.
TEST_F(OffensiveCoach, ALoosePuckBehindTheRearmostAttackerHandsTheAttackOver) {
  OnIce(2, 0.0f, -1000.0f);
  OnIce(3, 0.0f, 500.0f);
  RearList(0, {2, 3});
  // Which end team 0 defends is read from the net, so the along-coordinates in the rows hold
  // whichever way it skates.
  const float netZ = AI_GetDefendedNet(&Object(2))->Position().z;
  const float along = netZ < 0.0f ? 1.0f : -1.0f;  // world z of growing along-coordinates
  struct Row {
    float puckAlong;
    int chaser;
    int attacking;
  } rows[] = {
      {-2000.0f, -1, 1},  // nearer his net than he is
      {-2000.0f, 2, 0},   // he chases it himself
      {-1000.0f, -1, 0},  // level with him: equal distances
      {0.0f, -1, 0},      // still in front of him
  };
  for (const Row& r : rows) {
    // A row that hands the attack over leaves team 1 attacking, so each row starts again with team
    // 0.
    SKATER_SetAttackingTeam(0);
    MATCH_GetOnIce(0).puckChaser = r.chaser;
    PuckAt(0.0f, along * r.puckAlong);
    Place(2, 0.0f, along * -1000.0f);
    OFFCOACH_Update();
    EXPECT_EQ(SKATER_GetAttackingTeam(), r.attacking) << r.puckAlong << " chaser " << r.chaser;
  }
}

// Zone 1 begins at 1220 inclusive and zone 3 just below -1412, with zone 2 in between. While an
// offside candidate is noted the attack stays in zone 2 however deep the carrier is, as the row at
// 3000 shows.
TEST_F(OffensiveCoach, TheCarriersAlongCoordinateGivesTheAttackZone) {
  OnIce(2, 0.0f, 0.0f);
  GivePuck(2);
  struct Row {
    float along;
    bool offside;
    int zone;
  } rows[] = {
      {1219.0f, false, 2}, {1220.0f, false, 1}, {1220.0f, true, 2}, {3000.0f, true, 2},
      {-1412.0f, false, 2}, {-1412.5f, false, 3}, {-4000.0f, false, 3},
  };
  for (const Row& r : rows) {
    // Writes the carrier's coordinate straight into his role record, so each limit is hit exactly.
    Role(2).ownZ = r.along;
    g_PlayGlob.rules.offsideCandidate = r.offside ? 1 : 0;
    OFFCOACH_UpdateAttackZone(&MATCH_GetCoach(0));
    EXPECT_EQ(MATCH_GetCoach(0).attackZone, r.zone) << r.along << " offside " << r.offside;
  }
}

TEST_F(OffensiveCoach, ALoosePuckEntryStartsTheRushOnlyWithNoDefenderBack) {
  Coach& coach = MATCH_GetCoach(0);
  OnIce(2, 0.0f, 2000.0f);
  List(0, {2});
  for (int back : {2, 1, 0}) {
    // Puts the attack back in the neutral zone with no entry play running; otherwise the next pass
    // would see no change of zone.
    coach.attackZone = 2;
    coach.zoneEntryFrames = 0;
    coach.rushDefenders = back;
    PlaceInAttack(2, 0.0f, 2000.0f);
    const float sign = AI_GetAttackedNet(&Object(2))->Position().z < 0.0f ? -1.0f : 1.0f;
    PuckAt(0.0f, sign * 2000.0f);
    // One dispatch both changes the zone and runs the play for that zone. That is why 99 of the
    // 100 frames are left when nobody is back, and 0 when one or two defenders are.
    OFFCOACH_Dispatch(&coach);
    EXPECT_EQ(coach.attackZone, 1);
    // The entry length less the frame the rush has just run.
    EXPECT_EQ(coach.zoneEntryFrames, back == 0 ? AI_Tuning.zoneEntryFrames - 1 : 0) << back;
  }
  // Pins the tuned length itself, since the check above only compares against whatever the tuning
  // holds.
  EXPECT_EQ(AI_Tuning.zoneEntryFrames, 100);
}

// The counter is lowered to 0 during the call, yet that call still runs the rush, which gives the
// key player a node from 42 to 46. Only the next call, starting at 0, runs the ordinary zone play.
TEST_F(OffensiveCoach, TheRushRunsOnItsLastFrameAndTheZonePlayTakesOver) {
  Coach& coach = MATCH_GetCoach(0);
  for (int h : {2, 3, 4}) OnIce(h, 0.0f, 2000.0f + 100.0f * h);
  RearList(0, {2, 3, 4});
  List(0, {4, 3, 2});
  coach.zoneEntryFrames = 1;
  // A value outside 42 to 46, so the range check passes only if the call has assigned a node.
  Role(4).roleNodeId = -5;
  OFFCOACH_RunStrategy(&coach);
  EXPECT_EQ(coach.zoneEntryFrames, 0);
  ASSERT_EQ(OFFCOACH_KeyPlayer(), SKATER_Get(4));
  EXPECT_GE(Role(4).roleNodeId, 42);
  EXPECT_LE(Role(4).roleNodeId, 46);
  // Drops the player chosen by the first call, so the second starts without him.
  OFFCOACH_SetKeyPlayer(nullptr);
  Role(4).roleNodeId = -5;
  OFFCOACH_RunStrategy(&coach);
  EXPECT_TRUE(Role(4).roleNodeId < 42 || Role(4).roleNodeId > 46);
}

// Periods count from 0, so 2 is the third. From 600 seconds down each level rises by one, up to 4:
// at 500 seconds 2 and 4 become 3 and 4. From 180 seconds down both are 4 whatever the base.
TEST_F(OffensiveCoach, TrailingLateInTheThirdRaisesBothLevels) {
  g_AD.period = 2;
  MATCH_GetCoach(1).score = 1;
  for (int difficulty : {2, 3}) {
    Difficulty(difficulty);
    struct Row {
      int seconds, baseO, baseD, o, d;
    } rows[] = {
        {650, 2, 3, 2, 3}, {601, 1, 1, 1, 1}, {600, 2, 3, 3, 4}, {500, 2, 4, 3, 4}, {181, 0, 0, 1, 1},
        {180, 0, 1, 4, 4}, {170, 2, 3, 4, 4},
    };
    for (const Row& r : rows) {
      CLOCK_SetSeconds(r.seconds);
      // The base levels are set again for every row, so a raise from one row does not feed the
      // next.
      Levels(0, r.baseO, r.baseD);
      COACH_SetComputerTacticLevels(&MATCH_GetCoach(0));
      EXPECT_EQ(MATCH_GetCoach(0).ActiveTactics().offenceLevel, r.o) << r.seconds;
      EXPECT_EQ(MATCH_GetCoach(0).ActiveTactics().defenceLevel, r.d) << r.seconds;
      // The levels are also packed into the team's line word, three bits each: offence from bit 27
      // and defence from bit 24. Both copies have to agree.
      EXPECT_EQ((g_GameSetup.data.teams[0].lineWordA >> 27) & 7u, unsigned(r.o));
      EXPECT_EQ((g_GameSetup.data.teams[0].lineWordA >> 24) & 7u, unsigned(r.d));
    }
  }
  g_AD.period = 0;
}

TEST_F(OffensiveCoach, TheScoreAndTheManpowerSetTheLevels) {
  Difficulty(2);
  // Well above the 600-second mark, so the late-game raise stays out of these rows.
  CLOCK_SetSeconds(900);
  struct Row {
    int goals, own, other, o, d;
  } rows[] = {
      {3, 5, 5, 1, 0}, {3, 5, 4, 3, 2}, {3, 5, 3, 4, 3}, {4, 5, 5, 0, 0}, {2, 5, 5, 2, 1},
      {-2, 5, 5, 3, 3}, {-3, 5, 5, 4, 4}, {0, 4, 5, 0, 0}, {0, 3, 5, 0, 0}, {0, 5, 5, 2, 2},
  };
  // Every row starts from levels 2 and 2. Three goals up at even strength gives 1 and 0; one extra
  // skater adds 2 to each, giving 3 and 2, and two extra add 3, giving 4 and 3. A team short of
  // skaters drops to 0 and 0.
  for (const Row& r : rows) {
    // Turns the signed goal difference into two scores that are not negative: 3 becomes 3-0 and -2
    // becomes 0-2.
    MATCH_GetCoach(0).score = static_cast<int16_t>(r.goals > 0 ? r.goals : 0);
    MATCH_GetCoach(1).score = static_cast<int16_t>(r.goals < 0 ? -r.goals : 0);
    MATCH_GetCoach(0).skatersOnIce = static_cast<uint8_t>(r.own);
    MATCH_GetCoach(1).skatersOnIce = static_cast<uint8_t>(r.other);
    Levels(0, 2, 2);
    COACH_SetComputerTacticLevels(&MATCH_GetCoach(0));
    EXPECT_EQ(MATCH_GetCoach(0).ActiveTactics().offenceLevel, r.o) << r.goals << " " << r.own << "-" << r.other;
    EXPECT_EQ(MATCH_GetCoach(0).ActiveTactics().defenceLevel, r.d) << r.goals << " " << r.own << "-" << r.other;
  }
  // The score rules on their own.
  EXPECT_EQ(COACH_OffenceForScore(2, 1), 2);
  EXPECT_EQ(COACH_DefenceForScore(2, -1), 2);
  // Three goals down gives 4 from a base of 0, just as it does from the base of 2 above.
  EXPECT_EQ(COACH_OffenceForScore(0, -3), 4);
}

TEST_F(OffensiveCoach, TheLowestDifficultiesNeverPlayAboveLevelOne) {
  for (int difficulty : {0, 1}) {
    Difficulty(difficulty);
    // A negative handle means an empty net. At difficulties 0 and 1 the cap of 1 wins over both
    // the empty net and the base of 3.
    MATCH_GetCoach(0).goalieInNet = -1;
    Levels(0, 3, 3);
    COACH_SetComputerTacticLevels(&MATCH_GetCoach(0));
    EXPECT_EQ(MATCH_GetCoach(0).ActiveTactics().offenceLevel, 1);
    EXPECT_EQ(MATCH_GetCoach(0).ActiveTactics().defenceLevel, 1);
  }
  // Anyone else plays all out with the net empty.
  Difficulty(2);
  // The net is still empty from the loop above, so offence goes from 0 straight to 4.
  Levels(0, 0, 0);
  COACH_SetComputerTacticLevels(&MATCH_GetCoach(0));
  EXPECT_EQ(MATCH_GetCoach(0).ActiveTactics().offenceLevel, 4);
}

TEST_F(OffensiveCoach, TheGoalieStaysInForAFaceoffAtCentreIce) {
  g_AD.period = 2;
  // The limit for pulling varies between 45 and 74 seconds. 10 is inside it whatever the value and
  // 75 outside it, so neither check depends on the draw.
  CLOCK_SetSeconds(10);
  MATCH_GetCoach(0).score = 0;
  MATCH_GetCoach(1).score = 1;
  SKATER_SetAttackingTeam(1);
  ASSERT_FALSE(MATCH_GetCoach(0).UserControlled());
  // Establishes that the coach does want the goalie out, so his staying in below can only come
  // from where the faceoff is.
  ASSERT_TRUE(OFFCOACH_WantsGoaliePulled(&MATCH_GetCoach(0)));
  FACEOFF_SetSpot(1, 2);
  ASSERT_EQ(FACEOFF_GetSpotZ(), 0.0f);
  OFFCOACH_UpdateGoalie(&MATCH_GetCoach(0));
  EXPECT_EQ(MATCH_GetCoach(0).goalieInNet, 18);
  // The pulled bit in the team settings mirrors goalieInNet, and the two are checked together.
  EXPECT_EQ(g_GameSetup.data.teamSettings[0] & COACH_GOALIE_PULLED, 0u);
  // Level or down by two, nobody pulls.
  MATCH_GetCoach(1).score = 0;
  EXPECT_FALSE(OFFCOACH_WantsGoaliePulled(&MATCH_GetCoach(0)));
  MATCH_GetCoach(1).score = 2;
  EXPECT_FALSE(OFFCOACH_WantsGoaliePulled(&MATCH_GetCoach(0)));
  // Not before the last 45 to 74 seconds.
  MATCH_GetCoach(1).score = 1;
  CLOCK_SetSeconds(75);
  EXPECT_FALSE(OFFCOACH_WantsGoaliePulled(&MATCH_GetCoach(0)));
  g_AD.period = 0;
}

// A computer team one goal down late in the third pulls its goalie at a
// stoppage whose faceoff lies in the half it attacks, and keeps him pulled
// through the faceoff's steps, when no team attacks (the team step used to
// send him back in the same step). Once the other team attacks with the puck
// out of its own defensive zone, the goalie, still near his net, goes back.
TEST_F(OffensiveCoach, APulledGoalieStaysOutThroughTheFaceoffAndReturnsByTheRules) {
  g_AD.period = 2;
  CLOCK_SetSeconds(10);
  Coach& coach = MATCH_GetCoach(0);
  coach.score = 0;
  MATCH_GetCoach(1).score = 1;
  // Names the goalie who is expected back in net at the end.
  coach.goalieToPlay = 18;
  ASSERT_FALSE(coach.UserControlled());
  const int flowState = g_GameFlow.state;
  g_GameFlow.state = GAMEFLOW_STOPPAGE;
  // During a stoppage no team attacks, and the pull has to survive that state.
  SKATER_ClearAttackingTeam();
  const int attackedEnd = coach.IsOnFlaggedEnd() ? 4 : 0;  // the end-zone dot of the half team 0 attacks
  FACEOFF_SetSpot(0, attackedEnd);
  const float dotZ = FACEOFF_GetSpotZ();
  PuckAt(0.0f, dotZ);
  // A reference, so every later check reads the current settings word and not a copy from before
  // the pull.
  const uint32_t& settings = g_GameSetup.data.teamSettings[0];
  OFFCOACH_UpdateGoalie(&coach);
  ASSERT_LT(coach.goalieInNet, 0) << "pulled";
  ASSERT_NE(settings & COACH_GOALIE_PULLED, 0u);
  const float netZ = AI_GetDefendedNet(&Object(18))->Position().z;
  Place(18, 0.0f, netZ > 0.0f ? netZ - 300.0f : netZ + 300.0f);  // not yet off to the bench
  // Runs the whole team step, not just the goalie's part, because it is the full step that must
  // leave him out.
  for (int step = 0; step < 3; ++step) coach.Update();
  EXPECT_LT(coach.goalieInNet, 0) << "still pulled at the faceoff";
  EXPECT_NE(settings & COACH_GOALIE_PULLED, 0u);
  // Play is on; team 1 takes the puck in its own defensive zone: he stays out.
  g_GameFlow.state = GAMEFLOW_LIVE;
  SKATER_SetAttackingTeam(1);
  // The dot lies in the half team 0 attacks, so with team 1 attacking the puck is still in that
  // team's own zone.
  ATTACK_UpdatePuckPoints(0.0f, dotZ);
  coach.Update();
  EXPECT_LT(coach.goalieInNet, 0) << "the puck is in the attackers' defensive zone";
  // They carry it out past their blue line: he goes back in.
  ATTACK_UpdatePuckPoints(0.0f, 0.0f);
  coach.Update();
  EXPECT_EQ(coach.goalieInNet, 18);
  EXPECT_EQ(settings & COACH_GOALIE_PULLED, 0u);
  g_GameFlow.state = flowState;
  g_AD.period = 0;
}

// Three skaters fill positions 1, 3 and 4 in the ordinary play and 1, 4 and 5 in the rush.
// Building the rush after the ordinary play also shows that position 3 is emptied and does not
// linger.
TEST_F(OffensiveCoach, ThreeSkatersFillTheirRows) {
  for (int h : {2, 3, 4}) OnIce(h, 0.0f, 0.0f);
  PlaceInAttack(2, 100.0f, 2000.0f);
  PlaceInAttack(3, -500.0f, 1000.0f);
  PlaceInAttack(4, 900.0f, 500.0f);
  RearList(0, {4, 3, 2});
  // Player 2 heads the puck-distance list, which makes him the key player and puts him in position
  // 1.
  List(0, {2, 3, 4});
  for (int team : {0, 1}) MATCH_GetOnIce(team).skaterCount = 3;
  OFFENCE_BuildPositions(&MATCH_GetCoach(0));
  EXPECT_EQ(Positions(0), (std::vector<int>{1, 3, 4}));
  EXPECT_EQ(OFFCOACH_KeyPlayer(), SKATER_Get(2));
  EXPECT_EQ(Role(2).coveragePlace, 1);
  OFFENCE_BuildRushPositions(&MATCH_GetCoach(0));
  EXPECT_EQ(Positions(0), (std::vector<int>{1, 4, 5}));
  for (int position : {1, 4, 5}) {
    const Skater* holder = MATCH_GetOnIce(0).CoveragePlayer(position);
    ASSERT_NE(holder, nullptr);
    // The link runs both ways: the slot names the player and his role record names the slot.
    // Changing one without the other breaks this check.
    EXPECT_EQ(holder->role->coveragePlace, position);
  }
}

TEST_F(OffensiveCoach, FiveSkatersTakeTheirPositionsByAcrossDistance) {
  // Both arrays are indexed by handle, so entries 0 and 1 are padding. Across from 2 at x 0,
  // player 4 is 1000 away and 5 is 1500, while 6 is 100 away and 3 is 200; in each pair the nearer
  // one comes first.
  const float xs[] = {0, 0, 0.0f, 200.0f, -1000.0f, 1500.0f, -100.0f};
  const float alongs[] = {0, 0, 3000.0f, 1000.0f, 1500.0f, 2000.0f, 500.0f};
  for (int h = 2; h <= 6; ++h) {
    OnIce(h, 0.0f, 0.0f);
    PlaceInAttack(h, xs[h], alongs[h]);
    Role(h).role = static_cast<uint8_t>(h == 5 ? 1 : 3);
  }
  RearList(0, {6, 3, 4, 5, 2});
  List(0, {2, 5, 4, 3, 6});
  for (int team : {0, 1}) MATCH_GetOnIce(team).skaterCount = 5;
  OFFENCE_BuildPositions(&MATCH_GetCoach(0));
  // a = 2, 5, 4, 3, 6 becomes 2, 4, 5, 6, 3 by the across distances; then
  // defenceman 5 at position 3 trails forward 3 at position 5 by less than
  // 1440, so they exchange.
  const int expected[] = {-1, 2, 4, 3, 6, 5};
  for (int position = 1; position <= 5; ++position)
    EXPECT_EQ(MATCH_GetOnIce(0).coverage[position], expected[position]) << position;
}

TEST_F(OffensiveCoach, ClearingKeepsTheGoalieAndAnExtraAttackerFromSlotZero) {
  TeamOnIce& onIce = MATCH_GetOnIce(0);
  // Every slot holds its own number plus one, so slot 0 has handle 1 and slot 6 has handle 7.
  for (int position = 0; position <= 6; ++position) onIce.coverage[position] = position + 1;
  // The player in slot 6 survives the clearing only while his role is 0. With role 6 he is removed
  // like the rest.
  Role(7).role = 0;
  OFFENCE_ClearPositions(&MATCH_GetCoach(0));
  EXPECT_EQ(onIce.coverage[0], 1);
  for (int position = 1; position <= 5; ++position) EXPECT_EQ(onIce.coverage[position], -1);
  EXPECT_EQ(onIce.coverage[6], 7);
  Role(7).role = 6;
  OFFENCE_ClearPositions(&MATCH_GetCoach(0));
  EXPECT_EQ(onIce.coverage[6], -1);
}

TEST_F(OffensiveCoach, TheRushCountsTakeTheAttackersUpAndTheDefendersBack) {
  for (int h : {2, 3, 4, 5}) OnIce(h, 0.0f, 0.0f);
  for (int h : {21, 22}) OnIce(h, 0.0f, 0.0f);
  const float sign = AI_GetAttackedNet(&Object(2))->Position().z < 0.0f ? -1.0f : 1.0f;
  PuckAt(0.0f, sign * 2000.0f);
  ATTACK_UpdatePuckPoints(0.0f, sign * 2000.0f);
  // Confirms the puck's along-coordinate, from which the limit of 2000 - 576 = 1424 in the lines
  // below is measured.
  ASSERT_FLOAT_EQ(ATTACK_AttackingPuckPoint()[1], 2000.0f);
  Role(2).ownZ = 2500.0f;  // ahead
  Role(3).ownZ = 1424.0f;  // exactly 576 behind: counts, and stands in a rush region
  Role(3).zoneFlags = 0x1000;
  Role(4).ownZ = 1423.0f;  // too far behind
  Role(5).ownZ = 1800.0f;
  Role(5).role = 0;  // the goalie's slot never counts
  for (int h : {2, 3, 4}) Role(h).role = 2;
  RearList(0, {4, 3, 5, 2});
  // Defenders in the attacking frame: one behind the rearmost counted man less 168, one short of it.
  Role(21).opponentZ = 1424.0f - 168.0f;
  Role(22).opponentZ = 1424.0f - 169.0f;
  for (int h : {21, 22}) Role(h).role = 1;
  RearList(1, {22, 21});
  OFFCOACH_CountRush();
  // Both coaches receive the same two numbers, whichever team is attacking.
  for (int team : {0, 1}) {
    EXPECT_EQ(MATCH_GetCoach(team).rushAttackers, 2);
    EXPECT_EQ(MATCH_GetCoach(team).rushDefenders, 2);
  }
}

// The carrier named by each zone-entry record (kind 36) sent.
std::vector<int>& EntryCarriers() {
  // The listener is a plain function and cannot capture anything, so it shares this list with the
  // test. The list outlives a test and has to be cleared by hand.
  static std::vector<int> carriers;
  return carriers;
}
// The payload is raw bytes, so it is copied into a record instead of being read through a cast
// pointer.
void KeepEntry(const GameEvent& event) {
  ZoneEntryRecord record;
  std::memcpy(&record, event.payload, sizeof record);
  EntryCarriers().push_back(record.carrier);
}

// Carrier 2 skates from the neutral zone deep into the attacking zone, 24 a
// step, each step run as the match runs it: rush counts, the coach's dispatch,
// then the carried puck's zone-entry check.
TEST_F(OffensiveCoach, ACarrierSkatingOverTheBlueLineStartsTheEntryPlayAndIsReported) {
  // The two rows are opposites. With nobody back, the entry play starts and one zone-entry record
  // and one event 94 go out; with a defender back, neither is sent and event 37 goes out instead.
  struct Row {
    bool defenderBack;
    int records;  // kind 36
    int entries;  // event 94
  } rows[] = {{false, 1, 1}, {true, 0, 0}};
  for (int kind : {37, 94}) EVENTS_Broadcaster()->AddListener(kind, Record, -1);
  EVENTS_Broadcaster()->AddListener(PUCK_ZONE_ENTRY_KIND, KeepEntry, -1);
  Coach& coach = MATCH_GetCoach(0);
  for (const Row& r : rows) {
    EntryCarriers().clear();
    Seen().clear();
    // The previous row ends in the offensive zone, so zone and counter are reset to let the
    // carrier cross the line afresh.
    coach.attackZone = OFFCOACH_ZONE_NEUTRAL;
    coach.zoneEntryFrames = 0;
    OnIce(2, 0.0f, 1000.0f);
    Role(2).role = 2;
    RearList(0, {2});
    List(0, {2});
    OnIce(22, 0.0f, 0.0f);
    Role(22).role = 1;
    // 3500 keeps the defender ahead of the puck for the whole skate, which ends below 2200; 0
    // leaves him behind it from the start.
    Role(22).opponentZ = r.defenderBack ? 3500.0f : 0.0f;
    RearList(1, {22});
    GivePuck(2);
    float startedAt = -1.0f;
    int rushSteps = 0;
    for (float along = 1000.0f; along < 2200.0f; along += 24.0f) {
      PlaceInAttack(2, 0.0f, along);
      const CFVector3 at = Object(2).Position();
      PUCKTRJ_Get()->InitPosition(at.x, 0, at.z);
      // The order of this step matters: the rush count measures from the puck point, the dispatch
      // uses the count of defenders back to decide on the entry play, and the zone-entry check
      // comes last.
      ATTACK_UpdatePuckPoints(at.x, at.z);
      OFFCOACH_CountRush();
      OFFCOACH_Dispatch(&coach);
      // Keeps only the first step with the entry play running. Steps of 24 from 1000 reach 1216
      // and then 1240, so it starts at 1240.
      if (startedAt < 0.0f && coach.zoneEntryFrames > 0) startedAt = along;
      PUCK_CheckZoneEntry(&Object(2));
      // Counts the steps strictly between 1556 and 2036, the band in which a rush is reported:
      // 1576 up to 2032, which makes 20.
      rushSteps += along > 1316.0f + 240.0f && along < 1316.0f + 720.0f;
    }
    EXPECT_EQ(coach.attackZone, OFFCOACH_ZONE_OFFENSIVE);
    EXPECT_GE(startedAt, 1220.0f) << "the entry play starts at the zone's edge";
    EXPECT_LT(startedAt, 1220.0f + 24.0f) << "on the step the carrier crosses it";
    ASSERT_EQ(static_cast<int>(EntryCarriers().size()), r.records) << "defender back " << r.defenderBack;
    if (r.records > 0) {
      EXPECT_EQ(EntryCarriers()[0], 2);
    }
    EXPECT_EQ(Count(94), r.entries);
    EXPECT_EQ(Count(37), r.defenderBack ? rushSteps : 0) << "a rush goes out each step in the band";
    if (r.defenderBack) {
      ASSERT_NE(Find(37), nullptr);
      EXPECT_EQ(Word(Find(37), 0), 0);
      EXPECT_EQ(Word(Find(37), 1), 1);
      EXPECT_EQ(Word(Find(37), 2), 0);
    }
  }
  EntryCarriers().clear();
}

// Tries seeds until the draw has both passed and failed at least once. On a pass the target is
// kept and the counter goes from 0 to 2; on a fail the target becomes -1 and the counter stays 0.
TEST_F(OffensiveCoach, ADefenderWhoFailsTheFirstDrawDropsHisTarget) {
  PursuitScene(2000.0f);
  Skater* defender = SKATER_Get(22);
  int failed = 0, passed = 0;
  for (uint32_t seed = 1; seed < 400 && (failed == 0 || passed == 0); ++seed) {
    g_AIRandomState = seed;
    const int draw = AI_Random(250);
    // Rewinds the generator after peeking, so the pursuit draws the very number just seen. This
    // holds only while AI_Random(250) is the first draw the pursuit makes.
    g_AIRandomState = seed;
    Role(22).checkTarget = 2;
    Role(22).pursuitCounter = 0;
    const bool passes = draw < PLAYER_GetRating(defender, 10) + SLIDERS_GetCheckChance(1);
    const bool goesOn = TACASS_PursueCheckTarget(&Object(22));
    EXPECT_EQ(goesOn, passes) << seed;
    EXPECT_EQ(Role(22).checkTarget, passes ? 2 : -1) << seed;
    EXPECT_EQ(Role(22).pursuitCounter, passes ? 2 : 0) << seed;
    (passes ? passed : failed) += 1;
  }
  // Without these two checks, a run of seeds that all went the same way would leave one branch
  // untested.
  EXPECT_GT(failed, 0);
  EXPECT_GT(passed, 0);
}

TEST_F(OffensiveCoach, APursuitEndsAfterFiftyNineFramesOrWithinReach) {
  PursuitScene(3000.0f);
  Role(22).checkTarget = 2;
  // A counter of 1 stands for a pursuit already under way, so the opening draw made at 0 does not
  // decide the result.
  Role(22).pursuitCounter = 1;
  int frames = 0;
  // The limit of 100 ends the loop if the pursuit never gives up, so a failure shows as a wrong
  // count and not as a hang.
  while (TACASS_PursueCheckTarget(&Object(22)) && frames < 100) {
    // Returns the defender to the origin after each frame, which keeps the target 3000 away and
    // leaves time as the only reason to stop.
    Place(22, 0.0f, 0.0f);
    ++frames;
  }
  EXPECT_EQ(frames, 59);
  EXPECT_EQ(Role(22).checkTarget, -1);
  // Within 192 the pursuit ends with its check attempt.
  Role(22).checkTarget = 2;
  Role(22).pursuitCounter = 1;
  // One unit inside the reach of 192, so the first call already ends the pursuit and drops the
  // target.
  Place(2, 0.0f, 191.0f);
  EXPECT_FALSE(TACASS_PursueCheckTarget(&Object(22)));
  EXPECT_EQ(Role(22).checkTarget, -1);
}

}  // namespace
