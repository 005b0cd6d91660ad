#pragma once
// The tournament's round robin: every pairing of each pool once a cycle, home
// and away alternating from cycle to cycle, filled into game days from
// 9 October 2003, every second day, teams / 2 games a day.

#include <cstdint>
#include <vector>

class LeagueTeamStructure;
class RuntimeRandom;

struct TournamentPair {
  int32_t home, away;
};

// The pairings of the pools (the tree's children, or the tree itself without
// children) for the cycles; each pool's list is rotated by a draw of the
// generator. Positions p < q of a pool meet with p at home when
// q - p + cycle + 1 is even, else q. At most LEAGUE_TOURNAMENT_MAX_PAIRS pairs.
constexpr int32_t LEAGUE_TOURNAMENT_MAX_PAIRS = 672;
std::vector<TournamentPair> LeagueTournament_Pairs(const LeagueTeamStructure& pools, int32_t cycles,
                                                   RuntimeRandom* random);

// Writes the pairs as schedule rows (round 0) day by day: walking the list, a
// pair whose teams are both free that day is placed; a full day (teams / 2
// games) or a walk that reaches the list's end closes the day, and the next
// game day is two days later. Returns the last day holding a game (the first
// game day when there is none).
uint16_t LeagueTournament_FillDays(const std::vector<TournamentPair>& pairs, int32_t teams);

// The first tournament game day.
uint16_t LeagueTournament_FirstDay();
