// Whole matches stepped by the director's simulation step with the goal rule
// scoring scripted goals: the statistics records' goals agree with the goal
// events broadcast and with the game flow's score at the match-over state.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "cmn/ai/director/director.h"
#include "cmn/ai/flow/goal_record.h"
#include "cmn/ai/listeners/cues.h"
#include "cmn/ai/listeners/stats_listeners.h"
#include "cmn/ai/listeners/stats_records.h"
#include "cmn/ai/shootout_board.h"
#include "cmn/ai/world/attack_frame.h"
#include "cmn/ai/flow/flow_fixture.h"

namespace {

constexpr int kPeriodSeconds = 3;
constexpr int kMaxSteps = 40000;

struct ScriptedGoal {
  int period;  // 255 for the shootout
  int team;
};

class MatchGoals : public FlowFixture, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    FlowFixture::SetUp();
    CLOCK_SetPeriodLimit(kPeriodSeconds);
    STATS_RegisterListeners();
    for (int kind : {21, 22, 84}) EVENTS_Broadcaster()->AddListener(kind, EVENTS_GroupListener(EVENT_GROUP_STATISTICS), -1);
    // The goal count is the first of the cues group's two listeners of a goal.
    CUE_RegisterListeners();
    for (int slot = 0; slot < 2; ++slot)
      EVENTS_Broadcaster()->AddListener(22, EVENTS_GroupListener(EVENT_GROUP_CUES), -1);
    SHOOTOUT_ClearMarks();
  }
  void TearDown() override {
    CUE_UnregisterListeners();
    STATS_UnregisterListeners();
    FlowFixture::TearDown();
  }

  // The team whose net N is attacked scores N's goal through the goal rule.
  static void score(int team) {
    RulesWorld& world = RULES_World();
    const int shooter = team * 20 + 5;
    world.previousCarrier = RULES_NO_PLAYER;
    world.carrier = shooter;
    RULES_OnPuckTouched(shooter);
    RULES_OnGoal(ATTACK_UsesFrameA(team) ? 0 : 1);
    world.carrier = RULES_NO_PLAYER;
  }

  // Plays to the match-over state, scoring each scripted goal at the first
  // live step of its period (or shootout attempt); the steps, or -1.
  int play(std::vector<ScriptedGoal> goals) {
    size_t next = 0;
    int lastAttempt = -1;
    for (int step = 0; step < kMaxSteps; ++step) {
      if (GAMEFLOW_GetState() == GAMEFLOW_MATCH_OVER_STATE) return step;
      const bool shootout = GAME_IsShootout();
      const bool freshAttempt = !shootout || GAME_GetShootoutAttempt() != lastAttempt;
      if (next < goals.size() && GAMEFLOW_IsPlayLive() && g_AD.period == goals[next].period && freshAttempt &&
          (!shootout || GAME_GetShootoutAttempt() % 2 == goals[next].team)) {
        if (shootout) lastAttempt = GAME_GetShootoutAttempt();
        score(goals[next++].team);
      }
      DIR_SimStep();
      if (g_GameFlow.intermissionState == 1) GAMEFLOW_ResumeAfterIntermission(2);
    }
    return -1;
  }

  static int goalEvents(int team, bool shootout) {
    int n = 0;
    for (const RecordedEvent& e : recordedEvents()) {
      if (e.kind != 22) continue;
      GoalRecord record;
      std::memcpy(&record, e.payload.data(), sizeof record);
      n += record.scoringTeam == team && (record.shootout != 0) == shootout ? 1 : 0;
    }
    return n;
  }
};

TEST_P(MatchGoals, TheRecordsGoalsAgreeWithTheGoalEventsAndTheScore) {
  struct Case {
    int tieBreak;
    std::vector<ScriptedGoal> goals;
    int score[2];
  };
  const Case cases[] = {
      {5, {{0, 0}, {1, 1}, {2, 0}, {2, 0}}, {3, 1}},                // decided in regulation
      {5, {{1, 1}, {2, 0}}, {1, 1}},                                 // a tie ends the match
      {1, {{0, 0}, {2, 1}, {255, 1}, {255, 1}, {255, 0}}, {1, 2}},  // the shootout decides
  };
  const Case& c = cases[GetParam()];
  setTieBreak(c.tieBreak);
  startAsTheDirectorDoes();
  GAMEFLOW_StartMatch();
  ASSERT_GT(play(c.goals), 0) << "the match never reached the match-over state";
  for (int team = 0; team < 2; ++team) {
    SCOPED_TRACE(testing::Message() << "team " << team);
    const int shootoutGoals = goalEvents(team, true);
    // The shootout's winner gets one goal for it, in the score and the records alike.
    const int shootoutWin = c.tieBreak == 1 && c.score[team] > c.score[1 - team] ? 1 : 0;
    EXPECT_EQ(MATCH_GetCoach(team).score, c.score[team]);
    EXPECT_EQ(STATS_TeamWord(team, TEAMSTAT_GOALS), MATCH_GetCoach(team).score);
    EXPECT_EQ(STATS_TeamWord(team, TEAMSTAT_GOALS), goalEvents(team, false) + shootoutWin);
    EXPECT_EQ(STATS_TeamWord(1 - team, TEAMSTAT_GOALS_AGAINST), STATS_TeamWord(team, TEAMSTAT_GOALS));
    EXPECT_EQ(MATCH_GetCoach(team).shootoutGoals, shootoutGoals);
    EXPECT_EQ(SHOOTOUT_GetAttemptMark(team, 6), shootoutGoals);
  }
}

INSTANTIATE_TEST_SUITE_P(Matches, MatchGoals, ::testing::Range(0, 3));

}  // namespace
