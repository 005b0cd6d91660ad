/*
 * Picks award winners from statistics queries and keeps them in numbered slots. The regular-season
 * pass writes to slots 1, 4 to 8 and 10 to 17, the playoff pass to slots 0, 2, 3 and 9, so neither
 * overwrites the other. The passes filter and sort a query, find a row by rank, score or
 * condition, and hand it to a fill method that ignores a row the query does not have. A slot
 * without a winner therefore keeps its earlier contents. Brains are made through a replaceable
 * factory.
 */
#include "cmn/leaguelogic/award_brain.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <new>
#include <string>

#include "cmn/leaguelogic/stats_query.h"
#include "platform/math/runtime_rand.h"
#include "platform/text/str.h"

namespace {

AwardBrain* makeBuiltIn() { return new (std::nothrow) AwardBrain; }
AwardBrainFactory maker = makeBuiltIn;

// Columns of the player (kind 3 and 4) and standings (kind 2) queries.
namespace Col {
constexpr int LAST_NAME = 0, FIRST_NAME = 1, TEAM = STATS_COLUMN_TEAM, PLAYER_ID = 43;
constexpr int GAMES = 46, PLUS_MINUS = 47, GOALS = 49, ASSISTS = 50, WINNERS = 51, POINTS = 54;
constexpr int SAVES = 71, GOALIE_MINUTES = 76;
constexpr int TEAM_NAME = STATS_COLUMN_TEAM_NAME, PLAYOFF_ORDER = 88, SEASON_ORDER = STATS_COLUMN_POINTS, DEFENCE_ORDER = 93, STYLE_ORDER = 108;
}  // namespace Col

// Player groups of the position filter.
constexpr int32_t SKATERS = 0, FORWARDS_ONLY = 1, DEFENCE = 2, GOALIES = 3, ROOKIE_SKATERS = 4;
// The regular-season slot that goes to the 31st-best scorer.
constexpr int32_t DEPTH_ROW = 30;
// Slot 17 is drawn at random from at most this many leading rows.
constexpr int STYLE_CANDIDATES = 5;

// A column's value as a number (0 when it gives nothing).
double number(const StatsQuery& query, int32_t row, int column) {
  StatsCell cell;
  if (!query.GetRow(row, column, &cell)) return 0.0;
  return cell.type == STATS_CELL_FLOAT ? double(cell.real) : double(cell.integer);
}

// a / b, 0 when b is 0.
double ratio(double a, double b) { return b != 0.0 ? a / b : 0.0; }

// The first row with the highest value (a later row must be strictly
// higher); -1 for an empty query.
int32_t bestRow(const StatsQuery& query, const std::function<double(int32_t)>& value, double* best = nullptr) {
  int32_t found = -1;
  double high = 0.0;
  for (int32_t row = 0; row < query.GetRowCount(); ++row) {
    const double v = value(row);
    // Testing found lets the first row win even with a score of zero or below.
    if (found < 0 || v > high) {
      found = row;
      high = v;
    }
  }
  if (best && found >= 0) *best = high;
  return found;
}

// The first row meeting the condition; -1 when none does.
int32_t firstRow(const StatsQuery& query, const std::function<bool(int32_t)>& meets) {
  for (int32_t row = 0; row < query.GetRowCount(); ++row)
    if (meets(row)) return row;
  return -1;
}

std::unique_ptr<StatsQuery> makeQuery(int kind, int32_t year, int32_t playoff) {
  return std::unique_ptr<StatsQuery>(StatsQuery_Create(kind, year, playoff));
}

}  // namespace

void AwardBrain::FillPlayerSlot(int slot, const StatsQuery& query, int32_t row) {
  // Callers lean on this check: they pass -1 from a failed search, row 0 of an empty query or a
  // fixed rank such as DEPTH_ROW without testing first.
  if (slot < 0 || slot >= AWARD_SLOTS || row < 0 || row >= query.GetRowCount()) return;
  AwardCandidate& c = slots[slot];
  c = AwardCandidate{};
  c.team = query.Value(row, Col::TEAM);
  // The award row keeps the key as the player's id, beside the label of his
  // id and name: both name the one player.
  c.playerKey = query.Value(row, Col::PLAYER_ID);
  c.secondValue = query.Value(row, Col::PLAYER_ID);
  StatsCell first, last;
  query.GetRow(row, Col::FIRST_NAME, &first);
  query.GetRow(row, Col::LAST_NAME, &last);
  const std::string name = std::string(first.text) + " " + last.text;
  STR_copy(c.name, sizeof c.name, name.c_str());
}

void AwardBrain::FillTeamSlot(int slot, const StatsQuery& query, int32_t row) {
  if (slot < 0 || slot >= AWARD_SLOTS || row < 0 || row >= query.GetRowCount()) return;
  AwardCandidate& c = slots[slot];
  c = AwardCandidate{};
  c.team = query.Value(row, Col::TEAM);
  StatsCell name;
  query.GetRow(row, Col::TEAM_NAME, &name);
  STR_copy(c.teamName, sizeof c.teamName, name.text);
}

// Scores skaters by goals + 5 * winners + points, so 30, 4 and 70 give 120, then lets goalies
// compete against the best of them. On return the query is still filtered to the goalie group, so
// the caller must set the filter again before its next search.
void AwardBrain::CombinedBest(int slot, StatsQuery* players, int32_t group) {
  players->SetFilter(STATS_FILTER_POSITION, group);
  double high = 0.0;
  const int32_t skater = bestRow(*players, [&](int32_t r) {
    return number(*players, r, Col::GOALS) + 5 * number(*players, r, Col::WINNERS) + number(*players, r, Col::POINTS);
  }, &high);
  const bool anySkater = skater >= 0;
  FillPlayerSlot(slot, *players, skater);
  // Adding 3 moves from a skater group to its goalie counterpart: SKATERS (0) becomes GOALIES (3),
  // and ROOKIE_SKATERS (4) becomes 7.
  players->SetFilter(STATS_FILTER_POSITION, group + 3);
  bool any = anySkater;
  for (int32_t r = 0; r < players->GetRowCount(); ++r) {
    const double v = ratio(number(*players, r, Col::SAVES), 5.0 * number(*players, r, Col::GOALIE_MINUTES)) +
                     6 * number(*players, r, Col::WINNERS);
    // A goalie must strictly beat the best score so far; with no skater the first goalie takes the
    // slot whatever his score.
    if (any && v <= high) continue;
    FillPlayerSlot(slot, *players, r);
    high = v;
    any = true;
  }
}

void AwardBrain::PickRegularSeasonAwards(int32_t year) {
  std::unique_ptr<StatsQuery> standings = makeQuery(STATS_QUERY_STANDINGS, year, 0);
  std::unique_ptr<StatsQuery> players = makeQuery(STATS_QUERY_PLAYERS, year, 0);
  if (!standings || !players) return;
  StatsQuery& p = *players;
  auto col = [&p](int32_t r, int column) { return number(p, r, column); };
  // Sets both filter and order, because the awards share one query and the previous one leaves its
  // own settings behind.
  auto sorted = [&p](int32_t group, int column) {
    p.SetFilter(STATS_FILTER_POSITION, group);
    p.Sort(column, 1, 2);
  };

  standings->Sort(Col::SEASON_ORDER, 1, 2);
  FillTeamSlot(1, *standings, 0);

  sorted(SKATERS, Col::GOALS);
  FillPlayerSlot(4, p, 0);

  CombinedBest(5, &p, SKATERS);

  sorted(DEFENCE, Col::POINTS);
  // Half the goals, cut to a whole number, are added to the points: 60 points and 15 goals score
  // 67.
  FillPlayerSlot(6, p, bestRow(p, [&](int32_t r) { return col(r, Col::POINTS) + double(int32_t(col(r, Col::GOALS)) / 2); }));

  sorted(SKATERS, Col::GOALS);
  // Walks down the goal scorers to the first with few assists for his games. 82 games give a limit
  // of 27, so 26 assists pass; under 3 games the limit is 0 and no assist count is below it.
  FillPlayerSlot(7, p, firstRow(p, [&](int32_t r) {
    return col(r, Col::ASSISTS) < double(int32_t(col(r, Col::GAMES)) / 3);
  }));

  CombinedBest(8, &p, ROOKIE_SKATERS);

  sorted(GOALIES, Col::POINTS);
  FillPlayerSlot(10, p, bestRow(p, [&](int32_t r) {
    return ratio(col(r, Col::SAVES), col(r, Col::GOALIE_MINUTES)) + col(r, Col::GAMES) + 5 * col(r, Col::WINNERS);
  }));

  standings->Sort(Col::DEFENCE_ORDER, 0, 2);
  if (standings->GetRowCount() > 0) {
    // The last row of this order names the team; the slot goes to the first of its goalies in
    // games order.
    const int32_t team = standings->Value(standings->GetRowCount() - 1, Col::TEAM);
    sorted(GOALIES, Col::GAMES);
    FillPlayerSlot(11, p, firstRow(p, [&](int32_t r) { return p.Value(r, Col::TEAM) == team; }));
  }

  sorted(SKATERS, Col::POINTS);
  FillPlayerSlot(12, p, DEPTH_ROW);

  p.SetFilter(STATS_FILTER_POSITION, SKATERS);
  double skaterBest = 0.0;
  const bool anySkater = bestRow(p, [&](int32_t r) {
    return col(r, Col::GOALS) + double(int32_t(col(r, Col::ASSISTS)) / 2) + col(r, Col::POINTS);
  }, &skaterBest) >= 0;
  p.SetFilter(STATS_FILTER_POSITION, GOALIES);
  double goalieBest = 0.0;
  const int32_t goalie = bestRow(p, [&](int32_t r) {
    return col(r, Col::GAMES) + ratio(col(r, Col::SAVES), 13.0 * col(r, Col::GOALIE_MINUTES));
  }, &goalieBest);
  if (goalie >= 0 && (!anySkater || goalieBest > skaterBest)) FillPlayerSlot(13, p, goalie);

  sorted(FORWARDS_ONLY, Col::POINTS);
  // Multiplied before dividing: 82 games give 246 / 4 = 61, so a forward with 60 goals passes and
  // one with 61 does not.
  FillPlayerSlot(14, p, firstRow(p, [&](int32_t r) {
    return col(r, Col::GOALS) < double(int32_t(col(r, Col::GAMES)) * 3 / 4);
  }));

  sorted(SKATERS, Col::WINNERS);
  FillPlayerSlot(15, p, 0);

  sorted(SKATERS, Col::PLUS_MINUS);
  FillPlayerSlot(16, p, 0);

  standings->Sort(Col::STYLE_ORDER, 1, 2);
  // A short table narrows the draw: 3 teams give 3 candidates. With none the block below is
  // skipped, which also keeps the modulo from dividing by zero.
  const int32_t candidates = standings->GetRowCount() < STYLE_CANDIDATES ? standings->GetRowCount() : STYLE_CANDIDATES;
  if (candidates > 0) {
    FillTeamSlot(17, *standings, RUNTIME_rand() % candidates);
    // Must follow FillTeamSlot, which resets the slot and sets the teamName copied here.
    STR_copy(slots[17].name, sizeof slots[17].name, slots[17].teamName, sizeof slots[17].teamName);
  }
}

void AwardBrain::PickPlayoffAwards(int32_t year) {
  std::unique_ptr<StatsQuery> standings = makeQuery(STATS_QUERY_STANDINGS, year, 1);
  if (!standings) return;
  const struct {
    int slot;
    int32_t node;
  } leaders[] = {{0, 0}, {2, 1}, {3, 2}};
  // Slot 0 has to be filled here before the roster query below, which takes that slot's team as
  // its key and so limits slot 9 to that team's players.
  for (const auto& leader : leaders) {
    standings->SetFilter(STATS_FILTER_NODE, leader.node);
    standings->Sort(Col::PLAYOFF_ORDER, 1, 2);
    FillTeamSlot(leader.slot, *standings, 0);
  }
  if (slots[0].team < 0) return;
  std::unique_ptr<StatsQuery> players(StatsQuery::StatsQueryWithKey(STATS_QUERY_ROSTER, year, 1, slots[0].team));
  if (players) CombinedBest(9, players.get(), SKATERS);
}

// An index out of range gives slot 0, so the reference always names a real slot.
const AwardCandidate& AwardBrain::Candidate(int slot) const { return slots[slot >= 0 && slot < AWARD_SLOTS ? slot : 0]; }

AwardBrain* AwardBrain_Create() { return maker(); }

// A null factory restores the built-in one, so maker is never null when AwardBrain_Create calls
// it.
void AwardBrain_SetFactory(AwardBrainFactory factory) { maker = factory ? factory : makeBuiltIn; }
