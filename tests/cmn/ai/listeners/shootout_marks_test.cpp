/*
 * Checks how shootout attempts, numbered in one run across both teams, become marks per team and
 * round. A mark reads 0 for not yet taken, 1 for scored and 2 for taken without a goal. The marks
 * and the attempt counter are global, so both are reset around each test.
 */
#include "cmn/ai/shootout_board.h"

#include <gtest/gtest.h>

#include "cmn/ai/state/match_state.h"

namespace {

class ShootoutMarks : public ::testing::Test {
 protected:
  void SetUp() override {
    GAME_ResetState();
    SHOOTOUT_ClearMarks();
  }
  void TearDown() override {
    GAME_ResetState();
    SHOOTOUT_ClearMarks();
  }
};

TEST_F(ShootoutMarks, ATakenAttemptWithoutAGoalReadsAsMissed) {
  SHOOTOUT_MarkGoal(2);          // team 0, round 1
  GAME_SetShootoutAttempt(3);    // attempts 0, 1 and 2 are taken
  // Attempts alternate between the teams, so attempt 3 is team 1's round 1 and still open. Reading
  // round 6 gives 1 for the team with a goal and 0 for the other. Team 2 and round 7 are out of
  // range and read 0.
  struct Row {
    int team, round, mark;
  } rows[] = {{0, 0, 2}, {1, 0, 2}, {0, 1, 1}, {1, 1, 0}, {0, 2, 0}, {0, 6, 1}, {1, 6, 0}, {2, 0, 0}, {0, 7, 0}};
  for (const Row& row : rows)
    EXPECT_EQ(SHOOTOUT_GetAttemptMark(row.team, row.round), row.mark) << row.team << " " << row.round;
}

TEST_F(ShootoutMarks, RoundsBeyondTheFifthFoldIntoTheSixthByteAndTheExtraRoundResets) {
  SHOOTOUT_MarkGoal(0);
  SHOOTOUT_MarkGoal(13);  // team 1, round 6 folded into 5
  GAME_SetShootoutAttempt(14);
  EXPECT_EQ(SHOOTOUT_GetAttemptMark(1, 5), 1);
  EXPECT_EQ(SHOOTOUT_GetAttemptMark(1, 6), 1);
  SHOOTOUT_ResetExtraRound();
  // The goal is wiped, but attempt 11 still lies below 14 and so counts as taken: scored turns
  // into missed.
  EXPECT_EQ(SHOOTOUT_GetAttemptMark(1, 5), 2);
  EXPECT_EQ(SHOOTOUT_GetAttemptMark(1, 6), 0);
  EXPECT_EQ(SHOOTOUT_GetAttemptMark(0, 0), 1);
  EXPECT_EQ(SHOOTOUT_GetAttemptMark(0, 6), 1);
  SHOOTOUT_ClearMarks();
  GAME_SetShootoutAttempt(-1);
  for (int team = 0; team < 2; ++team)
    for (int round = 0; round <= 6; ++round) EXPECT_EQ(SHOOTOUT_GetAttemptMark(team, round), 0);
}

}  // namespace
