#pragma once
// The recent-actor record of the line-ups: players the presentation names
// after a play. Words 7 and 8 are a pair: the offender and the victim of a
// game misconduct, or the two fighters of a fight. -1 for none.

#include <cstdint>

constexpr int LINEUP_ACTOR_WORDS = 10;
constexpr int LINEUP_PAIR_FIRST = 7;
constexpr int LINEUP_PAIR_SECOND = 8;

// Every word back to -1 (match start).
void LINEUP_ResetActors();
void LINEUP_SetActorPair(int32_t first, int32_t second);
// Word 0..9; -1 for another word.
int32_t LINEUP_GetActor(int word);
