/*
 * Keeps both teams' shootout marks in one static table, recounts a row's goal byte after changing
 * its rounds, and works out on reading, from the match state's attempt counter, which attempts
 * missed.
 */
#include "cmn/ai/shootout_board.h"

#include <algorithm>
#include <cstring>

#include "cmn/ai/state/match_state.h"

namespace {

uint8_t marks[2][SHOOTOUT_ROW_BYTES] = {};

void recount(uint8_t* row) {
  int goals = 0;
  for (int round = 0; round <= SHOOTOUT_SUDDEN_DEATH; ++round) goals += row[round] == SHOOTOUT_MARK_SCORED ? 1 : 0;
  row[SHOOTOUT_GOALS] = static_cast<uint8_t>(goals);
}

}  // namespace

void SHOOTOUT_ClearMarks() { std::memset(marks, 0, sizeof marks); }

void SHOOTOUT_ResetExtraRound() {
  for (auto& row : marks) {
    row[SHOOTOUT_SUDDEN_DEATH] = SHOOTOUT_MARK_MISSED;
    recount(row);
  }
}

void SHOOTOUT_MarkGoal(int attempt) {
  if (attempt < 0) return;
  uint8_t* row = marks[attempt % 2];
  row[std::min(attempt / 2, SHOOTOUT_SUDDEN_DEATH)] = SHOOTOUT_MARK_SCORED;
  recount(row);
}

int SHOOTOUT_GetAttemptMark(int team, int round) {
  if (team < 0 || team > 1 || round < 0 || round > SHOOTOUT_GOALS) return 0;
  const uint8_t mark = marks[team][round];
  if (round == SHOOTOUT_GOALS) return mark;
  // With the counter at 3, attempts 0 to 2 are taken, so team 0's round 1 (attempt 2) reads as
  // missed unless it scored.
  const bool taken = GAME_GetShootoutAttempt() > team + 2 * round;
  return taken && mark != SHOOTOUT_MARK_SCORED ? SHOOTOUT_MARK_MISSED : mark;
}
