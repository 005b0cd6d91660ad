/*
 * Copies player statistics and team standings into the match set-up. Player figures are read slot
 * by slot, laid out in the column order for a goalie or a skater, and written under the year or
 * career kind. Team figures come from one standings query: rows are matched by team id, copied
 * through column tables, and the query is then re-sorted to turn row positions into ranks. Without
 * a set-up, the fills do nothing.
 */
#include "cmn/league/league_context_creator.h"

#include <iterator>
#include <memory>

#include "cmn/gameinterface/league_match_setup.h"
#include "cmn/league/league.h"
#include "cmn/league/league_holder.h"
#include "cmn/league/records/league_player_stats_reader.h"
#include "cmn/league/records/league_state_values.h"
#include "cmn/leaguelogic/stats_query.h"

namespace {

using SetUp = ILeagueMatchSetUp;

// The standings query's team column, and the value columns copied by team
// value column: every kind, then the year's own values and totals.
constexpr int kTeamColumn = 9;
constexpr int kOwnStandingsColumn = 83;
struct ColumnPair {
  int query;
  int slot;
};
// Each pair is the query column, then the slot it fills. The orders differ in places, such as 91
// to slot 2 and 90 to slot 3, so the pairs cannot be replaced by an offset.
constexpr ColumnPair kTeamValues[] = {{88, 0},  {89, 1},  {91, 2},  {90, 3},  {87, 10}, {93, 11},
                                      {95, 12}, {94, 13}, {98, 14}, {99, 15}, {96, 16}, {97, 17}};
constexpr ColumnPair kYearTeamValues[] = {{112, 4}, {114, 5}, {113, 6}, {115, 7}, {117, 8}, {116, 9}};
constexpr ColumnPair kYearTeamTotals[] = {{121, 0}, {123, 1}, {122, 2}, {104, 3}, {106, 4}, {107, 5}, {105, 6}};
// The sort columns and the team value column that takes each rank.
constexpr ColumnPair kRanks[] = {{92, 20}, {109, 21}, {110, 22}};
// Team items cleared before the year's values, in this order.
constexpr int kClearedItems[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 11, 13};
constexpr int kOwnStandingsItem = 11;
constexpr int kPeriodItem = 13;

// The leading scorer starts from one goal: a side without a goal gets no mark.
constexpr int32_t kLeaderMinimumGoals = 1;
constexpr int kLeaderColumn = 3;

void SetGoalieColumns(SetUp* setUp, int side, int slot, int kind, const LeagueGoalieStats& s) {
  // The position in this array is the column number, so entries must not be reordered or removed.
  const int32_t values[] = {s.starSelections,
                            s.gamesPlayed,
                            s.goalieSeconds / 60,
                            s.goals,
                            s.assists,
                            s.penaltyMinutes,
                            s.goalsAgainst,
                            s.shotsAgainst,
                            s.wins,
                            s.losses,
                            s.ties,
                            s.shutouts,
                            int32_t(s.GetGoalsAgainstAverage() * 100.0f),
                            int32_t(s.GetSavePercentage() * 1000.0f)};
  for (int column = 0; column < int(std::size(values)); ++column)
    setUp->SetGoalieValue(side, slot, kind, column, values[column]);
}

// Column 5 is not a skater's.
void SetSkaterColumns(SetUp* setUp, int side, int slot, int kind, const LeaguePlayerStats& s) {
  // The position is the column number here too. The 0 only holds place 5, so that penalty minutes
  // stay in column 6; the loop never writes it.
  const int32_t values[] = {s.starSelections, s.gamesPlayed,      s.timeOnIce / 60,     s.goals,
                            s.assists,        0,                  s.penaltyMinutes,     s.counterF008,
                            s.plusMinus,      s.shots,            s.powerPlayGoals,     s.shortHandedGoals,
                            s.gameWinningGoals, s.gameTyingGoals, s.counterF002,        s.counterF003};
  for (int column = 0; column < int(std::size(values)); ++column)
    if (column != 5) setUp->SetSkaterValue(side, slot, kind, column, values[column]);
}

}  // namespace

LeagueContextCreator::LeagueContextCreator(ILeagueMatchSetUp* setUp, int32_t year, int32_t standingsFlag,
                                           int32_t statsKind)
    : setUp(setUp), year(year), standingsFlag(standingsFlag), statsKind(statsKind) {}

void LeagueContextCreator::FillPlayerYearStats() { FillPlayerStats(false); }

void LeagueContextCreator::FillPlayerCareerStats() { FillPlayerStats(true); }

void LeagueContextCreator::FillPlayerStats(bool career) {
  if (!setUp) return;
  LeaguePlayerStatsReader reader;
  // Career figures and years up to the first season need the history statistics, opened once for
  // both sides and closed after the loop under the same flag.
  const bool history = career || year <= LEAGUE_FIRST_SEASON_YEAR;
  if (history) reader.OpenHistoryStats();
  const int kind = career ? SetUp::kValueCareer : SetUp::kValueYear;
  for (int side = 0; side < SetUp::kSides; ++side) {
    // Because points start at 0, a skater with one goal and no assist still qualifies: his goals
    // equal the minimum and his 1 point beats 0.
    int32_t bestGoals = kLeaderMinimumGoals, bestPoints = 0;
    int bestSlot = -1;
    for (int slot = 0; slot < SetUp::kRosterSlots; ++slot) {
      const int32_t player = setUp->GetRosterItem(side, SetUp::kItemPlayerIndex, slot);
      const bool goalie = setUp->GetRosterItem(side, SetUp::kItemPosition, slot) == SetUp::kGoaliePosition;
      const int position = goalie ? LEAGUE_STATS_GOALIE : LEAGUE_STATS_SKATER;
      // One record type serves both positions; the skater columns read it as LeaguePlayerStats.
      LeagueGoalieStats stats{};
      stats.Reset();
      if (career)
        reader.ReadCareer(player, year, &stats, position, statsKind);
      else
        reader.Read(player, year, &stats, position, statsKind);
      if (goalie) {
        SetGoalieColumns(setUp, side, slot, kind, stats);
        continue;
      }
      SetSkaterColumns(setUp, side, slot, kind, stats);
      // The leader mark belongs to the year's figures only.
      if (career) continue;
      // In the playoffs the leader is chosen by the regular season's figures.
      if (statsKind == 1) {
        // Reuses the record, so it must come after the playoff figures have been handed to the
        // set-up.
        stats.Reset();
        reader.Read(player, year, &stats, LEAGUE_STATS_SKATER, 0);
      }
      const int32_t points = stats.goals + stats.assists;
      // More goals win, then more points; when both are equal the lower slot keeps the mark.
      if (stats.goals > bestGoals || (stats.goals == bestGoals && points > bestPoints)) {
        bestGoals = stats.goals;
        bestPoints = points;
        bestSlot = slot;
      }
    }
    // No skater with a goal leaves the slot at -1 and the side unmarked.
    if (bestSlot >= 0) setUp->SetSkaterValue(side, bestSlot, SetUp::kValueMark, kLeaderColumn, 1);
  }
  if (history) reader.CloseHistoryStats();
}

void LeagueContextCreator::FillTeamValues() {
  if (!setUp) return;
  for (int side = 0; side < SetUp::kSides; ++side)
    for (const int item : kClearedItems) setUp->SetTeamItem(side, item, std::nullopt);
  FillTeamStandings(year, SetUp::kValueYear);
}

void LeagueContextCreator::FillPreviousYearTeamValues() {
  // For team values the career kind carries the previous year.
  if (setUp) FillTeamStandings(year - 1, SetUp::kValueCareer);
}

void LeagueContextCreator::FillTeamStandings(int32_t queryYear, int kind) {
  std::unique_ptr<StatsQuery> query(StatsQuery_Create(STATS_QUERY_STANDINGS, queryYear, standingsFlag));
  // Without a query no value is written, though FillTeamValues has already cleared the items.
  if (!query) return;
  const int32_t teams[SetUp::kSides] = {setUp->GetTeamId(0), setUp->GetTeamId(1)};
  for (int side = 0; side < SetUp::kSides; ++side) {
    for (int32_t row = 0; row < query->GetRowCount(); ++row) {
      if (query->Value(row, kTeamColumn) != teams[side]) continue;
      for (const ColumnPair& c : kTeamValues) setUp->SetTeamValue(side, kind, c.slot, query->Value(row, c.query));
      // The previous year takes only the shared columns; the totals and items belong to the
      // current year.
      if (kind != SetUp::kValueYear) continue;
      for (const ColumnPair& c : kYearTeamValues) setUp->SetTeamValue(side, kind, c.slot, query->Value(row, c.query));
      for (const ColumnPair& c : kYearTeamTotals) setUp->SetTeamTotal(side, c.slot, query->Value(row, c.query));
      // Only standings flag 1 fills the two items, and the period item also needs an active
      // season.
      if (standingsFlag != 1) continue;
      setUp->SetTeamItem(side, kOwnStandingsItem, query->Value(row, kOwnStandingsColumn));
      if (League* season = League_GetActiveSeason(League_GetCurrent()))
        setUp->SetTeamItem(side, kPeriodItem, season->GetCurrentPeriodValue());
    }
  }
  for (const ColumnPair& rank : kRanks) {
    // Each rank needs its own sort before the rows are searched: a team found in row 4 ranks 5.
    // Rows move here, so teams are found again by id.
    query->Sort(rank.query, 1, 2);
    for (int side = 0; side < SetUp::kSides; ++side)
      for (int32_t row = 0; row < query->GetRowCount(); ++row)
        if (query->Value(row, kTeamColumn) == teams[side]) setUp->SetTeamValue(side, kind, rank.slot, row + 1);
  }
}
