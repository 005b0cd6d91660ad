#pragma once
// The shootout attempt marks: per team seven bytes, bytes 0-5 its attempts by
// round (attempt number / 2, rounds beyond 5 folded into 5; 0 not taken or
// nothing recorded, 1 scored, 2 missed) and byte 6 the number of rounds
// that hold 1. Attempt n belongs to team n mod 2.

#include <cstdint>

constexpr int SHOOTOUT_ROW_BYTES = 7;
constexpr int SHOOTOUT_SUDDEN_DEATH = 5;
constexpr int SHOOTOUT_GOALS = 6;
constexpr uint8_t SHOOTOUT_MARK_SCORED = 1;
constexpr uint8_t SHOOTOUT_MARK_MISSED = 2;

// Every mark back to 0 (a game starts, a saved state is restored).
void SHOOTOUT_ClearMarks();
// A round beyond the fifth is complete: both teams' byte 5 := 2 and byte 6
// recounted.
void SHOOTOUT_ResetExtraRound();
// Attempt a scored: its team's round byte := 1 and byte 6 recounted.
void SHOOTOUT_MarkGoal(int attempt);
// The mark of a team's round 0-5, or with round 6 its goal count. An attempt
// already taken (the attempt counter above team + 2 x round) that does not
// hold 1 reads as 2. 0 for a team or round out of range.
int SHOOTOUT_GetAttemptMark(int team, int round);
