/*
 * Runs the yearly ageing and retirement step over the current league in two passes. The first pass
 * ages each team's roster, saves it and picks candidates into that team's work block. The second
 * removes the candidates, deletes their league rows, saves again and rebuilds the lines; free
 * agents come last. The block keeps its RosterBrain between the passes, so the removals work on
 * the roster that was just aged. Choices rest on an age index (season year less birth year less
 * 19), on random rolls and on games played.
 */
#include "cmn/leaguelogic/retirement.h"

#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "cmn/league/league_holder.h"
#include "cmn/league/records/league_player_contracts.h"
#include "cmn/league/records/league_player_info_reader.h"
#include "cmn/league/records/league_player_rating.h"
#include "cmn/league/records/league_player_stats_reader.h"
#include "cmn/league/records/league_state_values.h"
#include "cmn/league/records/league_stats_writers.h"
#include "cmn/league/records/league_team_info_reader.h"
#include "cmn/league/records/league_team_links.h"
#include "cmn/leaguelogic/free_agent_pool.h"
#include "cmn/leaguelogic/gm_brain.h"
#include "cmn/leaguelogic/league_tuning_tables.h"
#include "cmn/leaguelogic/roster_brain.h"
#include "cmn/leaguelogic/roster_line_builder.h"
#include "platform/math/runtime_rand.h"
#include "platform/runtime/print.h"

namespace {

// Percent chance to stay, by age index: index 16 gives 65, so an ordinary player goes on a roll
// below 35 and a created one on a roll below 55.
constexpr int32_t STAY_CHANCE[RETIRE_STAY_CHANCES] = {95, 95, 95, 95, 90, 90, 90, 90, 85, 85, 85, 85,
                                                      80, 80, 80, 75, 65, 60, 55, 50, 40, 30, 20, 10};
constexpr int32_t AGES = 30;
// One row per modifier value, one column per age index. Only the difference between neighbouring
// columns is used, so adding a constant to a whole row changes nothing.
constexpr int8_t PROGRESSION[4][AGES] = {
    {-1, 1, 2, 2, 3, 3, 3, 3, 3, 2, 2, 2, 1, 1, 1, 0, 0, -1, -1, -1, -2, -2, -2, -2, -2, -3, -3, -3, -3, -3},
    {2, 2, 2, 3, 3, 3, 3, 2, 2, 2, 2, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, -1, -1, -1, -2, -2, -2, -3, -3, -3},
    {1, 1, 1, 2, 2, 3, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, -1, -1, -1, -1, -1, -2, -2, -2, -2},
    {-2, -2, -2, -2, -1, -1, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}};
// The rating kinds whose mean a rolled step compares with, by modifier value.
constexpr int32_t SKATER_SETS[4][5] = {{1, 8, 2, 9, 10}, {11, 5, 12, 13, 14}, {7, 15, 3, 4, 16}, {18, -1, -1, -1, -1}};
// A -1 ends a set, so the used kinds must stand first in each row.
constexpr int32_t GOALIE_SETS[4][5] = {{1, 2, 7, 8, -1}, {9, 10, 11, 12, 5}, {14, 4, 3, -1, -1}, {13, -1, -1, -1, -1}};
constexpr int32_t TOO_OLD = 24;
constexpr int32_t YOUNG = 2;
constexpr int32_t OLD = 15, OLD_EASY = 17;
constexpr int32_t GOALIES_KEPT = 3, SKATERS_KEPT = 22;
constexpr int32_t FREE_AGENT_AGE_LIMIT = 21;
constexpr int32_t FREE_AGENT_GAMES = 40;
constexpr int32_t FREE_AGENT_LAST_STATUS = 6;
constexpr int32_t YOUTH = 11;
constexpr int32_t FIRST_LEVEL_RAISE_FROM = 4;
constexpr int32_t MAX_LEVEL = 7;

League* currentLeague() {
  LeagueHolder* holder = League_GetCurrent();
  return holder ? holder->league : nullptr;
}

int32_t gamesPlayed(const LeaguePlayerRecord& p) {
  LeaguePlayerStats stats{};
  stats.Reset();
  LeaguePlayerStatsReader().Read(p.playerIndex, GMBrain_SeasonYear(), &stats,
                                 p.position == LEAGUE_POSITION_GOALIE ? LEAGUE_STATS_GOALIE : LEAGUE_STATS_SKATER, 0);
  return stats.gamesPlayed;
}

// The clamp keeps the table lookup in range for very old players, who share the last chance of 10.
int32_t stayChance(int32_t ageIndex) { return STAY_CHANCE[std::clamp(ageIndex, 0, RETIRE_STAY_CHANCES - 1)]; }

// Deletes a retired player's statistics and league rows.
// A retiring player leaves the league's tables; where says where he played
// (his team, or the free-agent list).
void retirePlayer(int32_t player, const std::string& where) {
  // The message is built before the deletions, while the player's rows are still there to name
  // him.
  PRINT_print(PRINT_GENERAL, "Retirement_Run - %s (%s) retires\n", LeaguePlayer_DisplayName(player).c_str(), where.c_str());
  LeaguePlayerStatsWriter().DeletePlayer(player);
  LeaguePlayerContractWriter().DeletePlayer(player);
}

// One team's block of the work table.
struct RetireBlock {
  // The array size matches the cap in Retirement_ChooseCandidates, which writes straight into it.
  RetireCandidate entries[RETIRE_ENTRIES];
  int32_t count = 0;
  int32_t team = -1;
  std::unique_ptr<RosterBrain> roster;
};

// Copies the records out of the pool first, so that removing an agent cannot disturb the walk over
// the list.
void retireFreeAgents() {
  FreeAgentPool pool;
  std::vector<LeaguePlayerRecord> agents;
  for (int32_t n = 0; n < pool.Count(); ++n) {
    LeaguePlayerRecord r{};
    if (pool.GetRecord(n, &r)) agents.push_back(r);
  }
  const int32_t year = GMBrain_SeasonYear();
  for (const LeaguePlayerRecord& p : agents) {
    const int32_t c = Retirement_AgeIndex(p.birthYear, year);
    if (c >= FREE_AGENT_AGE_LIMIT) continue;
    const bool goalie = p.position == LEAGUE_POSITION_GOALIE;
    // The condition limit applies to skaters; goalies pass whatever their condition.
    if (!goalie && p.conditionKind > FREE_AGENT_LAST_STATUS) continue;
    const bool created = p.source == LEAGUE_TABLE_CREATED;
    if (RUNTIME_rand() % 100 < (created ? 120 : 100) - stayChance(c)) continue;
    const int32_t games = gamesPlayed(p);
    // A created player goes on fewer than 40 games alone. Another player needs a season without a
    // game and a roll, which is drawn only when his games are 0.
    const bool retires = created ? games < FREE_AGENT_GAMES : games == 0 && Retirement_Roll(c, false);
    if (!retires) continue;
    // The pool gives him up first; if it refuses, his statistics and league rows stay untouched.
    if (pool.RemoveFreeAgent(p.playerIndex) != FREE_AGENT_OK) continue;
    retirePlayer(p.playerIndex, "free agent");
  }
}

}  // namespace

int32_t Retirement_AgeIndex(int32_t birthYear, int32_t seasonYear) { return std::max(0, seasonYear - birthYear - 19); }

bool Retirement_Roll(int32_t ageIndex, bool created) {
  return RUNTIME_rand() % 100 < (created ? 120 : 100) - stayChance(ageIndex);
}

// Keeps one excess counter for skaters and one for goalies, and lowers it with each candidate of
// that group. If neither group is over its limit nobody is chosen, not even a player who hardly
// played.
int32_t Retirement_ChooseCandidates(RosterBrain& roster, bool easy, RetireCandidate* out) {
  if (roster.TeamId() >= RETIRE_TEAMS) return 0;
  int32_t excess[2];  // skaters, goalies
  const int32_t goalies = roster.CountAtPosition(LEAGUE_POSITION_GOALIE);
  const int32_t skaters = roster.GetPlayerCount() - goalies;
  excess[0] = skaters > SKATERS_KEPT ? skaters - SKATERS_KEPT : 0;
  excess[1] = goalies > GOALIES_KEPT ? goalies - GOALIES_KEPT : 0;
  if ((excess[0] == 0 && excess[1] == 0) || roster.GetPlayerCount() == 0) return 0;
  int32_t games = LEAGUE_DEFAULT_SCHEDULE_LENGTH;
  LeagueStateValueReader().Read(LEAGUE_STATE_SCHEDULE_LENGTH, &games);
  const int32_t year = GMBrain_SeasonYear();
  int32_t count = 0;
  // The bound on count keeps out from overflowing; players after the fortieth candidate are not
  // looked at.
  for (int32_t pos = 0; pos < roster.GetPlayerCount() && count < RETIRE_ENTRIES; ++pos) {
    const LeaguePlayerRecord& p = roster.Block()->players[pos];
    const bool goalie = p.position == LEAGUE_POSITION_GOALIE;
    const bool created = p.source == LEAGUE_TABLE_CREATED;
    // A reference into the array: false picks the skaters' counter, true the goalies', and the
    // decrement below must reach the array.
    int32_t& left = excess[goalie];
    const int32_t c = Retirement_AgeIndex(p.birthYear, year);
    const bool young = c <= YOUNG, old = c >= (easy ? OLD_EASY : OLD);
    int32_t reason = RETIRE_NONE;
    // Age counts only while the group is over its limit. From index 24 no roll is needed; from 15,
    // or 17 in easy mode, a roll decides.
    if (left > 0) {
      if (c >= TOO_OLD)
        reason = RETIRE_TOO_OLD;
      else if (old && Retirement_Roll(c, created))
        reason = RETIRE_OLD;
    }
    if (!easy && reason == RETIRE_NONE && !young) {
      // With an 82-game schedule the limit is 8.2 for a goalie and 16.4 for a skater, so 8 and 16
      // games still count as hardly played.
      const double share = goalie ? 0.1 : 0.2;
      if (gamesPlayed(p) <= share * games && (created || Retirement_Roll(c, false))) reason = RETIRE_HARDLY_PLAYED;
    }
    if (reason == RETIRE_NONE) continue;
    // A hardly-played candidate may come from a group with no excess, hence the floor at 0.
    left = std::max(0, left - 1);
    // The player's id is stored beside his position because positions shift as others are removed.
    out[count++] = {pos, p.playerIndex, reason, c};
  }
  return count;
}

// Moves each modifier by the table's step, often shifted by one on a roll against his own ratings.
// Outside a franchise nothing moves and the overall is just recomputed.
int32_t Retirement_AgePlayer(RosterBrain& roster, int32_t pos) {
  if (pos < 0 || pos >= roster.GetPlayerCount()) return 0;
  const LeaguePlayerRecord& p = roster.Block()->players[pos];
  if (roster.LeagueType() != LEAGUE_TYPE_FRANCHISE) return LeaguePlayer_ComputeAdjustedRating(p);
  const int32_t a = Retirement_AgeIndex(p.birthYear, GMBrain_SeasonYear());
  const int32_t coaching = roster.Block()->gm.upgrades[UPGRADE_COACHING];
  const int32_t potential = roster.GetRating(pos, RATING_POTE, 0, 0);
  // Below index 11 coaching counts: potential 30 with coaching 2 gives 72, but 80 from index 11
  // on.
  const int32_t r = std::clamp(a < YOUTH ? potential + 34 + 4 * coaching : potential + 50, 0, 100);
  const bool goalie = p.position == LEAGUE_POSITION_GOALIE;
  for (int32_t k = 0; k < 4; ++k) {
    // Row 0 steps from -1 to 1 at index 0, so d is 2; at index 14 it is -1. Past the last column
    // both lookups meet and d is 0.
    const int32_t d = PROGRESSION[k][std::min(a + 1, AGES - 1)] - PROGRESSION[k][std::min(a, AGES - 1)];
    int32_t step = d;
    // Otherwise two of the a + 1 draws pass: at index 9 that is 2 in 10, and at index 1 every
    // draw.
    if (r >= 80 || a == 0 || RUNTIME_rand() % (a + 1) >= a - 1) {
      const int32_t* set = goalie ? GOALIE_SETS[k] : SKATER_SETS[k];
      int32_t sum = 0, n = 0;
      for (int32_t i = 0; i < 5 && set[i] >= 0; ++i, ++n) sum += roster.GetRating(pos, set[i], 0, 0);
      int32_t v = n ? sum / n : 0;
      if (a < YOUTH) v += 2 * coaching - 2;
      // A mean of 30 gives a 60 percent chance of one better than the table's step, else one
      // worse.
      step = RUNTIME_rand() % 50 < v ? d + 1 : d - 1;
    }
    if (a <= FIRST_LEVEL_RAISE_FROM) step = std::max(step, 0);
    roster.SetModifierValue(pos, k, std::clamp(p.modifiers[k] + step, 0, MAX_LEVEL));
  }
  // p refers to the live record, so this already sees the new modifiers.
  return LeaguePlayer_ComputeAdjustedRating(p);
}

void Retirement_AgeTeam(RosterBrain& roster) {
  for (int32_t pos = 0; pos < roster.GetPlayerCount(); ++pos) Retirement_AgePlayer(roster, pos);
  roster.Save();
}

void Retirement_Run() {
  League* league = currentLeague();
  if (!league) return;
  std::unique_ptr<RetireBlock[]> blocks(new (std::nothrow) RetireBlock[RETIRE_TEAMS]);
  if (!blocks) {
    PRINT_print(PRINT_GENERAL, "Retirement_Run - no room for the work table\n");
    return;
  }
  // The work table has a fixed size, so further teams would be left out.
  const int32_t teams = std::min(league->teamCount, RETIRE_TEAMS);
  for (int32_t i = 0; i < teams; ++i) {
    RetireBlock& block = blocks[i];
    block.team = league->teams[i];
    block.roster = std::make_unique<RosterBrain>(block.team);
    Retirement_AgeTeam(*block.roster);
    block.count = Retirement_ChooseCandidates(*block.roster, !league->IsComputerTeam(block.team), block.entries);
  }
  for (int32_t i = 0; i < teams; ++i) {
    RetireBlock& block = blocks[i];
    if (block.count == 0) continue;
    // Too old comes first, then old, then hardly played, with the older player first; ties keep
    // roster order.
    std::stable_sort(block.entries, block.entries + block.count, [](const RetireCandidate& x, const RetireCandidate& y) {
      if (x.reason != y.reason) return x.reason > y.reason;
      return x.ageIndex > y.ageIndex;
    });
    for (int32_t e = 0; e < block.count; ++e) {
      // Looked up by id each time, since every removal moves the later players down a position.
      const int32_t pos = block.roster->FindPositionById(block.entries[e].player);
      // A failed removal skips the deletions, so a player still on the roster keeps his league
      // rows.
      if (pos < 0 || !block.roster->RemovePlayer(pos)) continue;
      retirePlayer(block.entries[e].player, LeagueTeam_DisplayName(block.team));
    }
    block.roster->Save();
    RosterLineBuilder(block.team).BuildLines();
  }
  retireFreeAgents();
}
