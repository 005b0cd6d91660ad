#pragma once
// Once a season in a franchise: every player ages (his four modifier values
// move by the progression table), players beyond a roster's limits may
// retire, and so may young-enough free agents. Retired players are deleted
// from the league tables.

#include <cstdint>

class RosterBrain;

constexpr int32_t RETIRE_TEAMS = 30;
constexpr int32_t RETIRE_ENTRIES = 40;
constexpr int32_t RETIRE_STAY_CHANCES = 24;

// Reasons of a candidate.
enum RetireReason : int32_t { RETIRE_NONE = 0, RETIRE_HARDLY_PLAYED = 1, RETIRE_OLD = 3, RETIRE_TOO_OLD = 4 };

struct RetireCandidate {
  int32_t rosterIndex = -1;
  int32_t player = -1;
  int32_t reason = RETIRE_NONE;
  int32_t ageIndex = 0;
};

// Season year - birth year - 19, never below 0.
int32_t Retirement_AgeIndex(int32_t birthYear, int32_t seasonYear);
// Whether a player of the age index goes: rand % 100 < (created ? 120 : 100)
// - stay chance; indexes past the table use its last entry.
bool Retirement_Roll(int32_t ageIndex, bool created);
// The roster's candidates into out (at most 40); their count. Easy mode is
// for teams that are not computer-managed.
int32_t Retirement_ChooseCandidates(RosterBrain& roster, bool easy, RetireCandidate* out);
// One player's season of ageing; his recomputed overall.
int32_t Retirement_AgePlayer(RosterBrain& roster, int32_t pos);
// Ages every player of the roster, then saves it.
void Retirement_AgeTeam(RosterBrain& roster);
// The whole season step over the current league.
void Retirement_Run();
