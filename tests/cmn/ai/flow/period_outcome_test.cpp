/*
 * Checks how the game flow decides, when a goal falls or a period runs out, whether the match
 * ends, goes on or moves to a shootout. The tests write the period, clock, scores and shootout
 * counts straight into the shared match globals and then ask for the outcome, without stepping a
 * simulation. The question is not a pure read: a decided shootout also credits the winner with a
 * goal. The early endings of the game modes are asked separately and read results held by the
 * executor manager, which must exist first.
 */
#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/flow/stoppage.h"
#include "cmn/gameinterface/executor_manager.h"
#include "cmn/gameinterface/game_executor.h"
#include "flow_fixture.h"

namespace {

class PeriodOutcome : public FlowFixture {};

// Periods count from 0, so 2 is the third period, 3 is overtime and 255 is the shootout. In the
// expected outcome 0 ends the match, 1 carries on with play or a further period, and 2 enters the
// shootout or continues it.
struct OutcomeCase {
  int period;
  int mode;
  int score0;
  int score1;
  bool atZero;
  int attempt;
  int extra;
  int shootoutGoals0;
  int shootoutGoals1;
  int outcome;
};

// Typed from the rules: regulation, the third period's tie-break, overtime and
// the shootout rounds.
const OutcomeCase kCases[] = {
    // A goal in the first two periods never ends the match.
    {0, 0, 1, 0, true, 0, 0, 0, 0, 1},
    {1, 5, 0, 0, true, 0, 0, 0, 0, 1},
    // Third period.
    {2, 0, 2, 1, false, 0, 0, 0, 0, 1},
    {2, 0, 2, 1, true, 0, 0, 0, 0, 0},
    {2, 5, 1, 1, true, 0, 0, 0, 0, 0},
    {2, 1, 1, 1, true, 0, 0, 0, 0, 2},
    {2, 0, 1, 1, true, 0, 0, 0, 0, 1},
    {2, 2, 1, 1, true, 0, 0, 0, 0, 1},
    {2, 3, 1, 1, true, 0, 0, 0, 0, 1},
    {2, 4, 1, 1, true, 0, 0, 0, 0, 1},
    {2, 6, 1, 1, true, 0, 0, 0, 0, 1},
    {2, 7, 1, 1, true, 0, 0, 0, 0, 1},
    // Overtime: any goal decides; a tied overtime by mode.
    {3, 0, 2, 1, false, 0, 0, 0, 0, 0},
    {3, 0, 1, 1, false, 0, 0, 0, 0, 1},
    {3, 3, 1, 1, true, 0, 0, 0, 0, 0},
    {3, 4, 1, 1, true, 0, 0, 0, 0, 0},
    {3, 2, 1, 1, true, 0, 0, 0, 0, 2},
    {3, 0, 1, 1, true, 0, 0, 0, 0, 1},
    {3, 1, 1, 1, true, 0, 0, 0, 0, 1},
    {3, 5, 1, 1, true, 0, 0, 0, 0, 1},
    {3, 6, 1, 1, true, 0, 0, 0, 0, 1},
    {3, 7, 1, 1, true, 0, 0, 0, 0, 1},
    // Shootout: n = attempt + extra.
    {255, 1, 1, 1, false, 5, 1, 3, 0, 0},  // n = 6: 0 + 2 left < 3
    {255, 1, 1, 1, false, 4, 0, 2, 0, 2},  // n = 4: 0 + 3 left is not < 2
    {255, 1, 1, 1, false, 9, 0, 3, 1, 0},  // n = 9: the second team has one left
    {255, 1, 1, 1, false, 10, 0, 5, 5, 2},
    {255, 1, 1, 1, false, 11, 0, 5, 4, 2},  // sudden death: the second team still shoots
    {255, 1, 1, 1, false, 12, 0, 6, 5, 0},  // an even round with the goals apart
    {255, 1, 1, 1, false, 12, 0, 6, 6, 2},
    {255, 1, 1, 1, false, -1, 1, 0, 0, 2},  // the shootout's entry check
    {7, 0, 1, 0, true, 0, 0, 0, 0, 1},
};

// All rows run on the same globals, so each row writes every input again. The scores need this
// most, because a decided shootout row raises the winner's score.
TEST_F(PeriodOutcome, FollowsTheTableOfPeriodsModesScoresAndAttempts) {
  for (const OutcomeCase& c : kCases) {
    SCOPED_TRACE(testing::Message() << "period " << c.period << " mode " << c.mode << " score " << c.score0 << "-"
                                    << c.score1 << " n " << c.attempt + c.extra << " goals " << c.shootoutGoals0
                                    << "-" << c.shootoutGoals1);
    setTieBreak(c.mode);
    g_AD.period = static_cast<int16_t>(c.period);
    g_AD.secondsLeft = static_cast<int16_t>(c.atZero ? 0 : 45);
    g_AD.tickCountdown = 0;
    g_AD.shootoutAttempt = static_cast<int16_t>(c.attempt);
    MATCH_GetCoach(0).score = static_cast<int16_t>(c.score0);
    MATCH_GetCoach(1).score = static_cast<int16_t>(c.score1);
    MATCH_GetCoach(0).shootoutGoals = static_cast<int16_t>(c.shootoutGoals0);
    MATCH_GetCoach(1).shootoutGoals = static_cast<int16_t>(c.shootoutGoals1);
    // The attempt is read from the globals and the extra is passed in. Attempt -1 with extra 1
    // therefore gives n = 0, a shootout with no shot taken.
    EXPECT_EQ(GAMEFLOW_GetPeriodEndOutcome(c.extra), c.outcome);
  }
}

// With n = 6 each team has shot three times, and the second team's two remaining shots cannot make
// up 3 to 0. The first call turns 2-2 into 3-2, and the second must leave both score and
// statistics alone.
TEST_F(PeriodOutcome, ADecidedShootoutGivesTheWinnerTheDecidingGoalOnce) {
  g_AD.period = GAME_SHOOTOUT_PERIOD;
  g_AD.shootoutAttempt = 6;
  MATCH_GetCoach(0).score = 2;
  MATCH_GetCoach(1).score = 2;
  MATCH_GetCoach(0).shootoutGoals = 3;
  EXPECT_EQ(GAMEFLOW_GetPeriodEndOutcome(0), GAMEFLOW_MATCH_OVER);
  EXPECT_EQ(GAMEFLOW_GetPeriodEndOutcome(0), GAMEFLOW_MATCH_OVER) << "asked again, no second goal";
  EXPECT_EQ(MATCH_GetCoach(0).score, 3);
  EXPECT_EQ(MATCH_GetCoach(1).score, 2);
  EXPECT_EQ(g_GameSetup.stats.teamStats[0][2], 1) << "the winner's goals for";
  EXPECT_EQ(g_GameSetup.stats.teamStats[1][4], 1) << "the loser's goals against";
}

TEST_F(PeriodOutcome, AStagedShootoutAttemptAndTheEndAtNextGoalCommand) {
  g_AD.period = GAME_SHOOTOUT_PERIOD;
  g_AD.shootoutAttempt = 6;
  MATCH_GetCoach(0).shootoutGoals = 3;
  g_GameFlow.shootoutStaged = true;
  // The same attempt and goals ended the match in the test above, so only the staged flag holds
  // the decision back.
  EXPECT_EQ(GAMEFLOW_GetPeriodEndOutcome(0), GAMEFLOW_PLAY_ON);
  // The staged flag stays set from here on, so the last check also shows that it does not hold
  // back an ending outside the shootout.
  g_AD.period = 0;
  CMatchCommands::RequestEndAtNextGoal();
  EXPECT_EQ(GAMEFLOW_GetPeriodEndOutcome(0), GAMEFLOW_PLAY_ON) << "requested, no goal yet";
  MATCHCMD_OnGoal();
  EXPECT_EQ(GAMEFLOW_GetPeriodEndOutcome(0), GAMEFLOW_MATCH_OVER);
}

TEST_F(PeriodOutcome, GameModesEndTheMatchEarlyByResultKindEleven) {
  ASSERT_TRUE(CGameExecutorManager::CreateInstance());
  CGameExecutorManager::Get()->CreateExecutor(2);
  IGameResults* results = CGameExecutorManager::Get()->GetExecutor()->GetResults();
  g_GameSetup.data.gameType = 1;
  // Team 1 gets value 6 under result kind 11. The checks below keep this value and vary the game
  // type and the score around it.
  results->SetTeamResult(1, 11, 6);
  MATCH_GetCoach(0).score = 2;
  MATCH_GetCoach(1).score = 1;
  EXPECT_TRUE(GAMEFLOW_IsModeDecided2());
  EXPECT_FALSE(GAMEFLOW_IsModeDecided3());
  MATCH_GetCoach(1).score = 3;
  EXPECT_FALSE(GAMEFLOW_IsModeDecided2()) << "the team with kind 6 leads";
  g_GameSetup.data.gameType = 4;
  MATCH_GetCoach(1).score = 0;
  EXPECT_TRUE(GAMEFLOW_IsModeDecided3());
  g_GameSetup.data.gameType = 2;
  EXPECT_FALSE(GAMEFLOW_IsModeDecided1());
  // Game type 2 is undecided with team 1's value alone. Team 0's value 5 completes the result,
  // with the score unchanged.
  results->SetTeamResult(0, 11, 5);
  EXPECT_TRUE(GAMEFLOW_IsModeDecided1());
  CGameExecutorManager::DestroyInstance();
}

}  // namespace
