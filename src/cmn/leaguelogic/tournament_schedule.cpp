/*
 * Builds a round robin as a flat list of pairs and then spreads that list over game days.
 * LeagueTournament_Pairs decides who meets whom, who is at home and in which order;
 * LeagueTournament_FillDays takes the list in that order and writes a schedule row for each pair
 * it places. The list order therefore decides which games come early.
 */
#include "cmn/leaguelogic/tournament_schedule.h"

#include <algorithm>
#include <set>

#include "cmn/league/records/league_schedule_writers.h"
#include "cmn/league/records/league_team_structure.h"
#include "platform/math/runtime_rand.h"
#include "platform/text/date.h"

namespace {
constexpr int FIRST_YEAR = 2003, FIRST_MONTH = 9, FIRST_DAY = 8;  // 9 October, 0-based month and day
constexpr uint16_t DAYS_BETWEEN_GAMES = 2;
}  // namespace

uint16_t LeagueTournament_FirstDay() { return DATE_fromymd(nullptr, FIRST_YEAR, FIRST_MONTH, FIRST_DAY); }

std::vector<TournamentPair> LeagueTournament_Pairs(const LeagueTeamStructure& pools, int32_t cycles,
                                                   RuntimeRandom* random) {
  std::vector<const LeagueTeamStructure*> groups;
  for (int i = 0; i < pools.ChildCount(); ++i) groups.push_back(pools.Child(i));
  if (groups.empty()) groups.push_back(&pools);
  std::vector<TournamentPair> pairs;
  for (int32_t b = 0; b < cycles; ++b) {
    for (const LeagueTeamStructure* pool : groups) {
      const int32_t n = pool->CountTeams();
      if (n < 2) continue;
      // A pool of fewer than two teams has been skipped, so the modulus is never zero. The shared
      // generator stands in when none is passed.
      const int32_t c = (random ? random->Next() : RUNTIME_rand()) % n;
      for (int32_t j = 0; j < n; ++j) {
        const int32_t e = (j + c) % n;
        // The shrinking range lists each pairing once. With 4 teams and a draw of 1 the positions
        // meet as 1-2, 1-3, 1-0, 2-3, 2-0, 3-0, six pairs in all.
        for (int32_t k = 1; k <= n - 1 - j; ++k) {
          const int32_t g = (e + k) % n;
          if (int32_t(pairs.size()) >= LEAGUE_TOURNAMENT_MAX_PAIRS) return pairs;
          // Sides from the pool positions in order, so that the draw only
          // rotates the list and every cycle reverses the one before.
          const int32_t first = pool->GetTeamByIndex(std::min(e, g)), second = pool->GetTeamByIndex(std::max(e, g));
          // Positions 0 and 1 give 2 in cycle 0, so position 0 is at home; cycle 1 gives 3 and
          // turns the sides round.
          const bool even = ((std::max(e, g) + b - std::min(e, g) + 1) & 1) == 0;
          pairs.push_back(even ? TournamentPair{first, second} : TournamentPair{second, first});
        }
      }
    }
  }
  return pairs;
}

uint16_t LeagueTournament_FillDays(const std::vector<TournamentPair>& pairs, int32_t teams) {
  // Six teams make three games a day. The lower bound of 1 lets the loop place something even when
  // teams is 0 or 1.
  const size_t perDay = size_t(std::max(teams / 2, 1));
  std::vector<bool> placed(pairs.size(), false);
  size_t left = pairs.size();
  uint16_t day = LeagueTournament_FirstDay(), lastGameDay = day;
  LeagueGameWriter writer;
  while (left > 0) {
    // One game day: a walk from the head of the list.
    std::set<int32_t> busy;
    size_t today = 0;
    for (size_t i = 0; i < pairs.size() && today < perDay; ++i) {
      // A skipped pair stays unplaced and is looked at again on the next game day, ahead of later
      // pairs.
      if (placed[i] || busy.count(pairs[i].home) || busy.count(pairs[i].away)) continue;
      LeagueGameRecord game;
      DATE_toymd(day, nullptr, &game.month, &game.day, nullptr);
      game.home = pairs[i].home;
      game.away = pairs[i].away;
      writer.InsertGame(game);
      placed[i] = true;
      busy.insert(pairs[i].home);
      busy.insert(pairs[i].away);
      ++today;
      --left;
    }
    // Every unplaced pair fits an empty day; this only bounds the walk.
    if (today == 0) break;
    // Set only after a day that received games, so the returned day never points at the empty day
    // after the last one.
    lastGameDay = day;
    day = uint16_t(day + DAYS_BETWEEN_GAMES);
  }
  return lastGameDay;
}
