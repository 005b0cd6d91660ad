/*
 * Scores a goal through RULES_OnGoal on a prepared rink and checks the 100-byte goal event, the
 * banner and the stoppage left pending. The fixture gives most inputs distinct values, so a field
 * written at the wrong offset shows up as a wrong byte. The other cases change one part of that
 * scene: the score, the conceding goalie, a shootout without a scorer, or a whistle already blown.
 */
#include "cmn/ai/flow/goal_record.h"

#include <cstring>

#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/flow/stoppage.h"
#include "cmn/ai/shots/shot_records.h"
#include "flow_fixture.h"

namespace {

// Team 0 (frame B with the ends flag clear) attacks net 1 at the negative end.
class GoalRecordTest : public FlowFixture {
 protected:
  void SetUp() override {
    FlowFixture::SetUp();
    g_AD.endsFlag = 0;
    g_AD.period = 1;
    g_AD.secondsLeft = 345;
    g_AD.aiFrame = 100;
    // Differs from aiFrame above on purpose: a record stamped with the frame count would hold 100
    // instead of 12540.
    g_ZYVTimer.simClock.SetTime(12540);  // the stamp is the simulation clock's, not a frame count
    g_GameFlow.state = GAMEFLOW_LIVE;
    RulesWorld& world = RULES_World();
    placePlayer(7, 0, -3500, false);
    placePlayer(18, 0, 4000, true);
    placePlayer(38, 0, -4000, true);
    world.players[38].goalieState = 3;
    world.goalieInNet[0] = 18;
    world.goalieInNet[1] = 38;
    world.carrier = 7;
    world.assists[0][0] = 8;
    world.assists[0][1] = 9;
    world.puck.position = {10.0f, 20.0f, -4200.0f};
    world.puck.speed = 90.5f;
    world.puck.breakaway = 1;
    // 5 is binary 101, so bit 2, which the record reads, is set.
    SHOT_Record().flags = 5;
    SHOT_Record().speed = 7;
    SHOT_Record().flagByte = 3;
    SHOT_Record().strength = 123;
    // At 1-1 a goal by team 0 makes it 2-1 and counts as go-ahead; the tying case lowers this
    // score to 0.
    MATCH_GetCoach(0).score = 1;
    MATCH_GetCoach(1).score = 1;
    MATCH_GetCoach(1).skatersOnIce = 4;
    GAME_SetLastPuckTouch(7, 0, -3500);
    g_GameSetup.stats.playerStats[7][2] = 4;
    g_GameSetup.stats.teamStats[0][0] = 11;
    g_GameSetup.stats.teamStats[0][2] = 22;
  }
  static void placePlayer(int handle, float x, float z, bool goalie) {
    RulesPlayer& p = RULES_World().players[handle];
    p.onIce = 1;
    p.goalie = goalie ? 1 : 0;
    p.role = goalie ? 0 : 3;
    p.body = {x, 0, z};
  }
  // Copies the low two bytes of the int, which works only on a little-endian machine.
  static void put16(uint8_t* b, int at, int v) { std::memcpy(b + at, &v, 2); }
  static void put32(uint8_t* b, int at, int32_t v) { std::memcpy(b + at, &v, 4); }
  static void putFloat(uint8_t* b, int at, float v) { std::memcpy(b + at, &v, 4); }
};

TEST_F(GoalRecordTest, FillsEveryByteOfTheRecordAtItsOffset) {
  RULES_OnGoal(1);
  const RecordedEvent* goal = lastOf(22);
  ASSERT_NE(goal, nullptr);
  ASSERT_EQ(goal->payload.size(), 100u);

  // Starts from zeros, so the offsets not listed below are checked too and must be 0 in the event.
  uint8_t expected[100] = {};
  expected[3] = 1;   // power play: 5 skaters against 4
  expected[6] = 1;   // shot flags bit 2
  expected[8] = 1;   // breakaway, nobody ahead
  expected[9] = 7;   // shot value, a shot in flight
  expected[12] = 1;  // the conceding goalie's state 3 is out of position
  expected[19] = 0;  // scoring team
  expected[21] = 5;  // the scorer's goals + 1
  expected[22] = 1;  // period
  expected[23] = 1;
  expected[24] = 3;  // scorer at z' 3500, x' 0
  expected[25] = 3;  // goalie at z' 4000, x' 0
  // Positions are seen along the attack: team 0 shoots toward negative z, so the scorer's z of
  // -3500 becomes 3500.
  expected[26] = 0;
  expected[27] = 3;  // shot kind
  expected[28] = 7;
  expected[29] = 38;
  expected[30] = 1;  // 2-1 after the goal
  put16(expected, 32, 345);
  put16(expected, 34, 0);
  put16(expected, 36, 11);
  put16(expected, 38, 22);
  put16(expected, 40, 5);
  put32(expected, 44, 38);  // 90 * 108000 / 253440
  put32(expected, 48, 12540);
  put32(expected, 52, 33);
  put32(expected, 60, 123);
  putFloat(expected, 64, 10.0f);
  putFloat(expected, 68, 20.0f);
  putFloat(expected, 72, -4200.0f);
  put32(expected, 76, 7);
  put32(expected, 80, 8);
  put32(expected, 84, 9);
  put32(expected, 88, 38);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(goal->payload[i], expected[i]) << "byte " << i;

  EXPECT_EQ(services.count("GoalBanner0/7/8/9/345"), 1);
  EXPECT_EQ(services.bannerFlags, 1) << "go-ahead";
  // The goal does not stop play by itself; it leaves a whistle and its cause pending.
  EXPECT_EQ(g_PlayGlob.rules.pendingWhistle, 1);
  EXPECT_EQ(g_PlayGlob.rules.pendingCause, STOP_GOAL);
}

TEST_F(GoalRecordTest, ATyingGoalAndAGoAheadEmptyNetGoalFlagTheBanner) {
  MATCH_GetCoach(0).score = 0;
  RULES_OnGoal(1);
  EXPECT_EQ(services.bannerFlags, 0);

  // Rebuilds the scene in mid-test, back to 1-1, so that the next goal is a go-ahead one.
  SetUp();
  RULES_World().goalieInNet[1] = RULES_NO_PLAYER;
  RULES_OnGoal(1);
  // 1 for the go-ahead goal plus 4 for the empty net.
  EXPECT_EQ(services.bannerFlags, 5);
  const RecordedEvent* goal = lastOf(22);
  ASSERT_NE(goal, nullptr);
  EXPECT_EQ(goal->payload[17], 1) << "empty net";
  // A missing goalie is 255 in this single byte and -1 in the 32-bit field, where value 22 lies at
  // offset 22 * 4 = 88.
  EXPECT_EQ(goal->payload[29], 255);
  EXPECT_EQ(goal->value(22), -1) << "no conceding goalie at offset 88";
}

TEST_F(GoalRecordTest, AStoppedClockWithoutAScorerEndsTheShootoutAttempt) {
  g_AD.period = GAME_SHOOTOUT_PERIOD;
  CLOCK_SetStopped(true);
  // With nobody on the puck and the clock stopped there is no scorer to credit, so no goal event
  // is sent and the attempt just ends.
  RULES_World().carrier = RULES_NO_PLAYER;
  RULES_OnGoal(1);
  EXPECT_EQ(countKind(22), 0);
  EXPECT_EQ(g_PlayGlob.rules.pendingCause, STOP_SHOOTOUT_OVER);
  EXPECT_EQ(g_PlayGlob.rules.pendingTeam, 0) << "the scoring team's goalie";
}

TEST_F(GoalRecordTest, NoGoalOnceTheWhistleHasBlown) {
  // The call has to leave everything alone here: neither a goal event nor a second pending
  // whistle.
  g_AD.whistle = 1;
  RULES_OnGoal(1);
  EXPECT_EQ(countKind(22), 0);
  EXPECT_EQ(g_PlayGlob.rules.pendingWhistle, 0);
}

}  // namespace
