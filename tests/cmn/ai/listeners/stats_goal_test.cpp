/*
 * Checks what goals leave in the statistics and in the score. The fixture's goal() fills a goal
 * record and sends it as event 22; the statistics listeners log the scorer and place the first,
 * tying, winning and insurance marks anew, while the cues listeners keep the coach's score. Marks
 * belong to the score as it stands, so a later goal can move or remove them. Single cases come
 * first, then random runs are compared with an independent model after each goal.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "cmn/ai/listeners/profile_stats.h"
#include "stats_fixture.h"

namespace {

using GoalTest = StatsFixture;

int teamGoals(int team) { return STATS_TeamWord(team, TEAMSTAT_GOALS); }

TEST_F(GoalTest, TheFirstGoalMarkStaysOnlyUntilTheSecondGoal) {
  goal(3);
  EXPECT_TRUE(hasBits(3, SKATERSTAT_MARKS, SKATERSTAT_FIRST_GOAL));
  goal(24);
  // The second goal removes the mark from its holder and does not pass it on to the new scorer.
  EXPECT_FALSE(hasBits(3, SKATERSTAT_MARKS, SKATERSTAT_FIRST_GOAL));
  EXPECT_FALSE(hasBits(24, SKATERSTAT_MARKS, SKATERSTAT_FIRST_GOAL));
}

TEST_F(GoalTest, ATyingGoalMarksItsScorerAndBothGoaliesToPlayAndTheNextGoalMovesTheMarks) {
  goal(3);
  goal(24);
  EXPECT_TRUE(hasBits(24, SKATERSTAT_WORD12, SKATERSTAT_TYING_GOAL));
  // At 1-1 nobody leads, so the winning mark that skater 3 held at 1-0 is gone.
  EXPECT_FALSE(hasBits(3, SKATERSTAT_WORD12, SKATERSTAT_WINNING_GOAL));
  EXPECT_EQ(player(18)[GOALIESTAT_DECISION], 1);
  EXPECT_EQ(player(38)[GOALIESTAT_DECISION], 1);
  goal(25);
  EXPECT_FALSE(hasBits(24, SKATERSTAT_WORD12, SKATERSTAT_TYING_GOAL));
  // At 2-1 the winner is the leader's goal number 1 + 1 = 2, which is skater 25's.
  EXPECT_TRUE(hasBits(25, SKATERSTAT_WORD12, SKATERSTAT_WINNING_GOAL));
  // The goalies of the winning goal's log entry: team 1's and team 0's to play.
  EXPECT_EQ(player(18)[GOALIESTAT_DECISION], 1);
  EXPECT_EQ(player(38)[GOALIESTAT_DECISION], 1);
  EXPECT_EQ(player(19)[GOALIESTAT_DECISION], 0);
}

TEST_F(GoalTest, TheLeadersWinningGoalAndTheGoalAfterItAreMarked) {
  struct Row {
    std::vector<int> scorers;
    int winner, insurance;  // -1 none
  } rows[] = {
      {{3, 24, 4, 5}, 4, 5},  // 3-1 after 1-1: entry 2 wins, entry 3 follows
      {{3, 24, 4}, 4, -1},    // 2-1: only the winning goal
      {{3, 4, 5}, 3, 4},      // 3-0: the first goal wins
  };
  for (const Row& row : rows) {
    TearDown();
    SetUp();
    for (int scorer : row.scorers) goal(scorer);
    for (int handle : {3, 4, 5, 24}) {
      SCOPED_TRACE(testing::Message() << "scorers " << row.scorers.size() << " handle " << handle);
      // Comparing with the expected handle also proves that the other scorers lack the mark. A
      // value of -1 matches no handle.
      EXPECT_EQ(hasBits(handle, SKATERSTAT_WORD12, SKATERSTAT_WINNING_GOAL), handle == row.winner);
      EXPECT_EQ(hasBits(handle, SKATERSTAT_MARKS, SKATERSTAT_INSURANCE_GOAL), handle == row.insurance);
    }
  }
}

TEST_F(GoalTest, TheTenthAndLaterGoalsOverwriteLogEntry9AndTheLookupStopsAtEntry8) {
  // Goals are logged from entry 1, so scorers 0 to 7 fill entries 1 to 8. Scorers 8, 9 and 10 then
  // all land in entry 9, and the last of them stays.
  for (int i = 0; i < 11; ++i) goal(i);  // team 0's scorers 0-10
  const uint8_t* log = STATS_TeamRecord(0) + TEAMSTAT_LOG_SCORER;
  EXPECT_EQ(log[0], 0) << "entry 0 is never written";
  for (int entry = 1; entry <= 8; ++entry) EXPECT_EQ(log[entry], entry - 1);
  EXPECT_EQ(log[9], 10);
  for (int i = 0; i < 9; ++i) goal(20 + i);  // 11-9
  // k = min(9, 7) + 1 = 8: the eighth goal wins, entry 9 holds the one after it.
  EXPECT_TRUE(hasBits(7, SKATERSTAT_WORD12, SKATERSTAT_WINNING_GOAL));
  EXPECT_TRUE(hasBits(10, SKATERSTAT_MARKS, SKATERSTAT_INSURANCE_GOAL));
  // Skater 8 did score the ninth goal, but his entry has been overwritten, so the mark goes to
  // skater 10.
  EXPECT_FALSE(hasBits(8, SKATERSTAT_MARKS, SKATERSTAT_INSURANCE_GOAL));
}

TEST_F(GoalTest, PlusMinusGoesToSlotsOneToFiveOfBothTeamsExceptOnThePowerPlayWhateverTheScore) {
  MATCH_GetOnIce(0).slots[6] = 10;  // an extra attacker
  // Any nonzero value will do: a plus or minus wrongly given to the goalie would change it.
  player(18)[5] = 7;                // the goalie's assists share the skaters' plus-minus offset
  goal(3, -2, -1, -1, /*powerPlay=*/true);
  for (int handle : {0, 1, 2, 3, 4, 20, 21, 22, 23, 24}) EXPECT_EQ(player(handle)[SKATERSTAT_PLUS_MINUS], 0);
  goal(3);
  goal(24, -2, -1, -1, false, /*shortHanded=*/true);
  // Goal 3 gave team 0 plus one and the short-handed goal against gave minus one, so the sum is
  // back at 0. A short-handed goal does count here, unlike the power-play goal. The cast is needed
  // because minus one is stored as byte 255.
  for (int handle : {0, 1, 2, 3, 4}) EXPECT_EQ(static_cast<int8_t>(player(handle)[SKATERSTAT_PLUS_MINUS]), 0);
  goal(4);
  for (int handle : {0, 1, 2, 3, 4}) EXPECT_EQ(static_cast<int8_t>(player(handle)[SKATERSTAT_PLUS_MINUS]), 1);
  for (int handle : {20, 21, 22, 23, 24}) EXPECT_EQ(static_cast<int8_t>(player(handle)[SKATERSTAT_PLUS_MINUS]), -1);
  EXPECT_EQ(player(10)[SKATERSTAT_PLUS_MINUS], 0) << "the extra attacker";
  EXPECT_EQ(player(18)[5], 7) << "the goalie";
  EXPECT_EQ(player(3)[SKATERSTAT_POWER_PLAY_GOALS], 1);
  EXPECT_EQ(player(24)[SKATERSTAT_SHORT_HANDED_GOALS], 1);
  EXPECT_EQ(STATS_TeamWord(0, TEAMSTAT_POWER_PLAY_GOALS), 1);
  EXPECT_EQ(STATS_TeamWord(0, TEAMSTAT_SHORT_HANDED_GOALS_AGAINST), 1);
}

TEST_F(GoalTest, TheGoalieAndAssistantsAreCreditedAndAnEmptyNetGoesToTheGoalieToPlay) {
  STATS_Write16(player(38), GOALIESTAT_SHOTS_SINCE_GOAL, 6);
  goal(3, 38, 4, 19);
  EXPECT_EQ(player(38)[GOALIESTAT_GOALS_AGAINST], 1);
  EXPECT_EQ(STATS_Read16(player(38), GOALIESTAT_SHOTS_SINCE_GOAL), 0);
  EXPECT_EQ(player(4)[SKATERSTAT_ASSISTS], 1);
  // The second assistant is a goalie, so his assist goes to the goalie layout's own field.
  EXPECT_EQ(player(19)[GOALIESTAT_ASSISTS], 1);
  EXPECT_EQ(PROFILE_Word(0, PROFILE_WORD_ASSISTS_SIDE), 2);
  // A goalie of -1 means an empty net; the goal is charged to 38, whom the coach has as goalie to
  // play.
  goal(5, -1);
  EXPECT_EQ(player(38)[GOALIESTAT_EMPTY_NET_AGAINST], 1);
  EXPECT_EQ(STATS_TeamWord(0, TEAMSTAT_EMPTY_NET_GOALS), 1);
  EXPECT_EQ(STATS_TeamWord(1, TEAMSTAT_EMPTY_NET_GOALS_AGAINST), 1);
  goal(18);  // the goalie scores
  EXPECT_EQ(player(18)[GOALIESTAT_GOALS], 1);
  // This is team 0's third goal, so it sits in entry 3, as a special value in place of the handle.
  EXPECT_EQ(STATS_TeamRecord(0)[TEAMSTAT_LOG_SCORER + 3], TEAMSTAT_LOG_GOALIE_SCORER);
  EXPECT_EQ(STATS_TeamRecord(0)[TEAMSTAT_GOALS_BY_PERIOD], 3);
}

// The listener is handed nothing but the event, so what it sees is gathered here. The vector
// outlives a test and must be cleared before use.
std::vector<int> shootoutGoalEvents;
void recordShootoutGoal(const GameEvent& event) {
  // The payload of event 84 is read as a 16-bit attempt number, so it must not be null.
  shootoutGoalEvents.push_back(*static_cast<const int16_t*>(event.payload));
}

TEST_F(GoalTest, AShootoutGoalCountsForTheProfileAndTheMarksButNotTheTeamGoals) {
  shootoutGoalEvents.clear();
  EVENTS_Broadcaster()->AddListener(84, recordShootoutGoal, -1);
  g_AD.period = GAME_SHOOTOUT_PERIOD;
  g_AD.shootoutBegun = 1;
  // Attempt 2 is team 0's second, which is why the mark is expected in round 1.
  g_AD.shootoutAttempt = 2;
  goal(3, -2, -1, -1, false, false, /*shootout=*/true);
  EXPECT_EQ(shootoutGoalEvents, std::vector<int>{2});
  EXPECT_EQ(teamGoals(0), 0);
  EXPECT_EQ(STATS_TeamWord(1, TEAMSTAT_GOALS_AGAINST), 0);
  EXPECT_EQ(player(3)[SKATERSTAT_GOALS], 0);
  EXPECT_EQ(PROFILE_Word(0, PROFILE_WORD_GOALS + 1), 1);
  EXPECT_EQ(SHOOTOUT_GetAttemptMark(0, 1), SHOOTOUT_MARK_SCORED);
  EXPECT_EQ(SHOOTOUT_GetAttemptMark(0, 6), 1);
  EXPECT_EQ(MATCH_GetCoach(0).shootoutGoals, 1);
  EXPECT_EQ(MATCH_GetCoach(0).score, 0);
}

// A goal scored while the game state's period-over flag is set counts
// among the team's period-over goals, unless it is a shootout goal.
TEST_F(GoalTest, AGoalCountsAsScoredAfterThePeriodOnlyWhileThePeriodOverFlagIsSet) {
  struct Row {
    bool periodOver, shootout;
    int periodOverGoals;
  };
  const Row rows[] = {{false, false, 0}, {true, false, 1}, {true, true, 0}, {false, true, 0}};
  for (const Row& row : rows) {
    TearDown();
    SetUp();
    // The flag and the period must be set after SetUp, which resets the game state and puts the
    // period back to 0.
    GAME_SetPeriodOver(row.periodOver);
    if (row.shootout) g_AD.period = GAME_SHOOTOUT_PERIOD;
    goal(3, -2, -1, -1, false, false, row.shootout);
    EXPECT_EQ(STATS_TeamWord(0, TEAMSTAT_GOALS_PERIOD_OVER), row.periodOverGoals)
        << "over " << row.periodOver << " shootout " << row.shootout;
  }
}

TEST_F(GoalTest, AGoalWhoseCountsByteIsZeroChangesNothing) {
  GoalRecord record;
  // Zeroing leaves the announce byte at 0, where goal() writes 1. Scorer and goalie are valid
  // handles, so that byte is what keeps the goal from counting.
  std::memset(&record, 0, sizeof record);
  record.scorer = 3;
  record.goalie = 38;
  const GameDynamicStats before = g_GameSetup.stats;
  EVENTS_Send(22, &record);
  EXPECT_EQ(std::memcmp(&before, &g_GameSetup.stats, sizeof before), 0);
  EXPECT_EQ(MATCH_GetCoach(0).score, 0);
}

// An independent model of the records a run of goals leaves: the score, the
// goal logs as the full goal lists, and the marks of the score as it stands.
struct GoalModel {
  std::vector<int> scorers[2];  // by team, in order

  // Works out the expected marks from the goal lists alone and compares them with all 40 player
  // records. It needs at least one goal and an up-to-date lastScorer.
  void check(int step) const {
    SCOPED_TRACE(testing::Message() << "after goal " << step);
    const int goals[2] = {int(scorers[0].size()), int(scorers[1].size())};
    std::vector<uint32_t> word12(40, 0), word8(40, 0);
    std::vector<int> decision(40, 0);
    const int total = goals[0] + goals[1];
    // Indexes 18 and 19 are goalies, whose records have no such marks, so a goal by one leaves the
    // mark unset.
    auto skater = [](int h) { return h % 20 < 18; };
    auto last = [&]() {
      // The latest goal overall is the last one sent: kept by the caller.
      return lastScorer;
    };
    if (total == 1 && skater(last())) word8[last()] |= SKATERSTAT_FIRST_GOAL;
    if (goals[0] == goals[1]) {
      if (skater(last())) word12[last()] |= SKATERSTAT_TYING_GOAL;
      decision[18] = decision[38] = 1;
    } else {
      const int leader = goals[0] > goals[1] ? 0 : 1;
      // With 5-2 the loser's 2 goals give k = 3. The cap keeps k at 8 or less, so 11-9 also gives
      // 8. The leader has more goals than the loser, so entry k - 1 of the list exists.
      const int k = std::min(goals[1 - leader], 7) + 1;  // the leader's k-th goal wins
      decision[18] = decision[38] = 1;
      const int winner = scorers[leader][k - 1];
      if (skater(winner)) word12[winner] |= SKATERSTAT_WINNING_GOAL;
      if (goals[leader] >= k + 1) {
        // Entry k + 1 of the log: the (k+1)-th goal, or the latest when that is entry 9.
        const int next = k + 1 == 9 ? scorers[leader].back() : scorers[leader][k];
        if (skater(next)) word8[next] |= SKATERSTAT_INSURANCE_GOAL;
      }
    }
    for (int team = 0; team < 2; ++team) {
      EXPECT_EQ(STATS_TeamWord(team, TEAMSTAT_GOALS), goals[team]);
      EXPECT_EQ(STATS_TeamWord(team, TEAMSTAT_GOALS_AGAINST), goals[1 - team]);
      EXPECT_EQ(MATCH_GetCoach(team).score, goals[team]);
    }
    for (int h = 0; h < 40; ++h) {
      if (h % 20 < 18) {
        // The same words also hold shots, hits and faceoff counts, so only the goal marks are kept
        // for the comparison.
        const uint32_t marks12 = STATS_Read32(STATS_PlayerRecord(h), SKATERSTAT_WORD12) &
                                 (SKATERSTAT_WINNING_GOAL | SKATERSTAT_TYING_GOAL);
        const uint32_t marks8 = STATS_Read32(STATS_PlayerRecord(h), SKATERSTAT_MARKS) &
                                (SKATERSTAT_FIRST_GOAL | SKATERSTAT_INSURANCE_GOAL);
        EXPECT_EQ(marks12, word12[h]) << "skater " << h;
        EXPECT_EQ(marks8, word8[h]) << "skater " << h;
      } else {
        EXPECT_EQ(STATS_PlayerRecord(h)[GOALIESTAT_DECISION], decision[h]) << "goalie " << h;
      }
    }
  }
  // Used as an index by check(), so the caller must set it to the latest scorer first; -1 is not a
  // valid position.
  int lastScorer = -1;
};

TEST_F(GoalTest, RandomGoalRunsAgreeWithAModelOfTheScoreAndItsMarks) {
  // A fixed seed makes each run play the same matches, so a failure can be repeated.
  std::mt19937 random(86210);
  for (int match = 0; match < 60; ++match) {
    TearDown();
    SetUp();
    GoalModel model;
    // One to 24 goals, enough for a team to go past the nine log entries in some matches.
    const int count = int(random() % 24) + 1;
    for (int i = 0; i < count; ++i) {
      const int team = int(random() % 2);
      // Mostly skaters; now and then the goalie in net scores.
      const int index = random() % 12 == 0 ? 18 : int(random() % 18);
      const int scorer = team * 20 + index;
      goal(scorer);
      model.scorers[team].push_back(scorer);
      model.lastScorer = scorer;
      // Checking after each goal, and not just at the end, catches marks that an earlier score
      // left behind.
      model.check(i + 1);
      // Later goals build on the same records, so after one mismatch further reports would add
      // only noise.
      if (HasFailure()) return;
    }
  }
}

}  // namespace
