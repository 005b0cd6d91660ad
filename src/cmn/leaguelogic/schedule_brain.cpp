/*
 * Runs the playoff rounds on top of the league records. Seeding gives the teams of a round their
 * starting status and inserts the dated games of each pairing; advancing later reads the results
 * back, updates the statuses, cancels leftover games and hands out trees of winners and losers
 * that can seed the next round. Both sides pair a team list from the outside in, first with last,
 * so the order of teams in a tree must not change between seeding a round and advancing it. The
 * ranking helpers put teams into standings order. Progress is kept in the league records, not in
 * the brain.
 */
#include "cmn/leaguelogic/schedule_brain.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "cmn/league/records/league_game_reader.h"
#include "cmn/league/records/league_schedule_writers.h"
#include "cmn/league/records/league_state_values.h"
#include "cmn/league/records/league_team_info_writer.h"
#include "cmn/league/records/league_team_structure.h"
#include "cmn/leaguelogic/stats_query.h"
#include "cmn/leaguelogic/stats_sort.h"
#include "platform/events/event_manager.h"
#include "platform/text/date.h"

namespace {

ScheduleBrain builtInBrain;
// Not owned, and not null either, since ScheduleBrain_Set turns null into the built-in brain. A
// brain installed there has to outlive its use.
ScheduleBrain* current = &builtInBrain;

constexpr int32_t FINAL_ROUND = 4;
// Game state of a series game no longer needed.
constexpr int32_t GAME_NOT_NEEDED = 2;
// The year series games are dated in.
constexpr int SERIES_DATE_YEAR = 2003;

// A negative count is clamped to zero first, because the cast to size_t would turn it into a huge
// vector size.
std::vector<int32_t> teamsOf(const LeagueTeamStructure& node) {
  std::vector<int32_t> teams(size_t(std::max(node.CountTeams(), 0)));
  for (size_t i = 0; i < teams.size(); ++i) teams[i] = node.GetTeamByIndex(int(i));
  return teams;
}

void setStatus(int32_t team, int32_t status) { LeagueTeamInfoWriter().SetContField(team, status); }

int32_t oneWinLeftStatus(int32_t round) {
  return round == FINAL_ROUND ? SERIES_STATUS_FINAL_ONE_WIN_LEFT : SERIES_STATUS_ONE_WIN_LEFT;
}

// The statuses of a decided series by round; in round 4 a loser still
// carried from seeding ends with 15 and 16.
void decidedStatuses(int32_t round, int32_t loserStatus, int32_t* winner, int32_t* loser) {
  // Rounds 1 to 4 give winners 7 to 10 and losers 11 to 14; a round outside that range yields
  // status 0 for both teams.
  if (round < 1 || round > FINAL_ROUND) {
    *winner = *loser = 0;
    return;
  }
  *winner = 6 + round;
  *loser = 10 + round;
  if (round == FINAL_ROUND && loserStatus == SERIES_STATUS_CARRIED) {
    *winner = 15;
    *loser = 16;
  }
}

uint16_t dayOf(const LeagueGameRecord& game) {
  uint16_t day = 0;
  DATE_fromymd(&day, SERIES_DATE_YEAR, game.month, game.day);
  return day;
}

// The event carries three integers in the order winner, loser, final flag. When no node comes back
// from the post, the notice is dropped and the league records are unaffected.
void postDecided(int32_t winner, int32_t loser, bool final) {
  if (EventNode* node = EVMGR_post(SERIES_DECIDED_EVENT, false)) {
    const int32_t data[3] = {winner, loser, final ? 1 : 0};
    node->SetData(data, sizeof data);
  }
}

void fillNode(LeagueTeamStructure* node, const char* name, const std::vector<int32_t>& teams) {
  node->SetName(name);
  node->SetTeams(int32_t(teams.size()), teams.data());
}

}  // namespace

// Rebuilds the shape of source in destination, filled with at most teamsPerGroup teams per group
// taken from the sorted standings. Without standings the groups keep their names but hold no
// teams. The two trees must be different objects, as destination is cleared before source is read.
void ScheduleBrain::RankTeamsInStructure(StatsQuery* standings, const LeagueTeamStructure& source,
                                         LeagueTeamStructure* destination, int32_t teamsPerGroup) {
  if (!destination) return;
  std::vector<int32_t> ranked;
  if (standings) {
    standings->Sort(STATS_DIVISION_ORDER, 0, 0);
    for (int32_t row = 0; row < standings->GetRowCount(); ++row)
      ranked.push_back(standings->Value(row, STATS_COLUMN_TEAM));
  }
  auto take = [&](size_t offset) {
    std::vector<int32_t> teams;
    for (size_t i = offset; i < ranked.size() && int32_t(teams.size()) < teamsPerGroup; ++i)
      teams.push_back(ranked[i]);
    return teams;
  };
  destination->Clear();
  destination->SetName(source.Name());
  if (source.ChildCount() == 0) {
    fillNode(destination, source.Name(), take(0));
    return;
  }
  std::vector<LeagueTeamStructure> groups(size_t(source.ChildCount()));
  size_t offset = 0;
  for (size_t c = 0; c < groups.size(); ++c) {
    const LeagueTeamStructure& child = *source.Child(int(c));
    fillNode(&groups[c], child.Name(), take(offset));
    // Steps over the whole group, not just the teams taken. With groups of 5 and teamsPerGroup 4,
    // the first takes rows 0 to 3 and the second rows 5 to 8. This relies on the sorted standings
    // listing the groups in the same order as the children of source.
    offset += size_t(child.CountTeams());
  }
  destination->SetChildren(int32_t(groups.size()), groups.data());
}

// Descends both trees together, matching children by index, and sorts the teams of each leaf by
// their place in the ranked leaf. Children missing from reorder are skipped.
void ScheduleBrain::OrderLikeRanking(const LeagueTeamStructure& ranked, LeagueTeamStructure* reorder) {
  if (!reorder) return;
  if (ranked.ChildCount() > 0) {
    for (int c = 0; c < ranked.ChildCount(); ++c)
      if (LeagueTeamStructure* child = reorder->Child(c)) OrderLikeRanking(*ranked.Child(c), child);
    return;
  }
  std::map<int32_t, int32_t> place;
  const std::vector<int32_t> rankedTeams = teamsOf(ranked);
  for (size_t i = 0; i < rankedTeams.size(); ++i) place.emplace(rankedTeams[i], int32_t(i));
  auto indexOf = [&](int32_t team) {
    const auto found = place.find(team);
    // A team the ranking doesn't hold gets -1 and therefore sorts ahead of the ranked ones.
    return found == place.end() ? -1 : found->second;
  };
  std::vector<int32_t> teams = teamsOf(*reorder);
  for (size_t i = 0; i < teams.size(); ++i)
    for (size_t j = i + 1; j < teams.size(); ++j)
      if (indexOf(teams[j]) < indexOf(teams[i])) std::swap(teams[i], teams[j]);
  for (size_t i = 0; i < teams.size(); ++i) reorder->SetTeamByIndex(int(i), teams[i]);
}

// Inserts the games of each pairing and returns the latest day on which a pairing could first be
// decided by a sweep. With four teams, firstDay 100 and 7 games, teams 3 and 0 start on day 100,
// teams 2 and 1 on day 101; four wins are needed, so the result is 101 + 6 = 107.
uint16_t ScheduleBrain::WriteSeriesGames(uint16_t firstDay, int32_t games,
                                         const int32_t pattern[SERIES_PATTERN_GAMES], int32_t count,
                                         const int32_t* teams, int32_t round) {
  if (!teams || games <= 0) return firstDay;
  const int32_t length = std::min(games, int32_t(SERIES_PATTERN_GAMES));
  const int32_t needed = length / 2 + 1;
  uint16_t decidedBy = firstDay;
  LeagueGameWriter writer;
  for (int32_t i = 0; i < count / 2; ++i) {
    // Outside-in pairing; with an odd count the middle team gets no games. AdvanceRound pairs the
    // same way and must be changed along with this.
    const int32_t first = teams[count - 1 - i], second = teams[i];
    // Neighbouring pairings start a day apart and each plays every second day, so their games
    // alternate.
    const uint16_t start = uint16_t(firstDay + i % 2);
    for (int32_t j = 0; j < length; ++j) {
      LeagueGameRecord game;
      DATE_toymd(uint16_t(start + 2 * j), nullptr, &game.month, &game.day, nullptr);
      // A pattern entry of 1 gives the home game to the team nearer the front of the list. Other
      // values, or no pattern at all, give it to the one nearer the end.
      const bool secondAtHome = pattern && pattern[j] == 1;
      game.home = secondAtHome ? second : first;
      game.away = secondAtHome ? first : second;
      game.round = round;
      writer.InsertGame(game);
    }
    decidedBy = std::max(decidedBy, uint16_t(start + 2 * (needed - 1)));
  }
  return decidedBy;
}

uint16_t ScheduleBrain::SeedPlayoffRound(uint16_t firstDay, int32_t games, const int32_t pattern[SERIES_PATTERN_GAMES],
                                         const LeagueTeamStructure& structure, int32_t round,
                                         const LeagueTeamStructure* second) {
  // Matches what DecideSeries writes for a series without wins: wins + 1, or the one-win-left
  // status when a single game settles it.
  const int32_t startStatus = games == 1 ? oneWinLeftStatus(round) : 1;
  auto seed = [&](const std::vector<int32_t>& teams, int32_t status) {
    for (const int32_t team : teams) setStatus(team, status);
  };
  // A flat or nearly finished tree is played as one list. Teams from second are wrapped around it,
  // half in front and half behind, so that they meet each other: carried A, B around C, D gives A,
  // C, D, B and the pairings A-B and C-D. An odd carried team is left out.
  if (structure.CountTeams() < 3 || structure.ChildCount() == 0) {
    const std::vector<int32_t> carried = second ? teamsOf(*second) : std::vector<int32_t>();
    const size_t n = carried.size() / 2;
    const std::vector<int32_t> before(carried.begin(), carried.begin() + ptrdiff_t(n));
    const std::vector<int32_t> after(carried.begin() + ptrdiff_t(n), carried.begin() + ptrdiff_t(2 * n));
    const std::vector<int32_t> own = teamsOf(structure);
    seed(before, SERIES_STATUS_CARRIED);
    seed(own, startStatus);
    seed(after, SERIES_STATUS_CARRIED);
    std::vector<int32_t> list = before;
    list.insert(list.end(), own.begin(), own.end());
    list.insert(list.end(), after.begin(), after.end());
    return WriteSeriesGames(firstDay, games, pattern, int32_t(list.size()), list.data(), round);
  }
  uint16_t decidedBy = firstDay;
  for (int c = 0; c < structure.ChildCount(); ++c) {
    const std::vector<int32_t> teams = teamsOf(*structure.Child(c));
    seed(teams, startStatus);
    decidedBy = std::max(decidedBy,
                         WriteSeriesGames(firstDay, games, pattern, int32_t(teams.size()), teams.data(), round));
  }
  return decidedBy;
}

namespace {

// The games of a series in date order, and how many of them have a result
// (counted up to the first one without).
struct SeriesGames {
  std::vector<LeagueGameRecord> games;
  std::vector<LeagueGameStats> results;
};

SeriesGames seriesGames(int32_t teamA, int32_t teamB, int32_t round) {
  LeagueGameReader reader;
  reader.FindSeriesGames(teamA, round);
  SeriesGames series;
  for (int32_t i = 0; i < reader.Count(); ++i) {
    const LeagueGameRecord& game = reader.Games()[i];
    const bool pair = (game.home == teamA && game.away == teamB) || (game.home == teamB && game.away == teamA);
    if (game.round == round && pair) series.games.push_back(game);
  }
  // The sort is stable, so games on the same day keep the reader's order. Results are then matched
  // to games by index, which is why reading stops at the first game without one.
  std::stable_sort(series.games.begin(), series.games.end(),
                   [](const LeagueGameRecord& a, const LeagueGameRecord& b) { return dayOf(a) < dayOf(b); });
  for (const LeagueGameRecord& game : series.games) {
    LeagueGameStats stats{};
    if (!reader.ReadGameStats(game.index, &stats)) break;
    series.results.push_back(stats);
  }
  return series;
}

// A majority of the scheduled length wins at once, 4 of 7 for example. If every game has a result
// but tied games left nobody with a majority, the team with more wins takes it; at equal wins,
// such as 3-3 with one tie, the home team of the last game does. A negative winner means the
// series is still open.
SeriesTally tally(const SeriesGames& series, int32_t teamA, int32_t teamB, int32_t games) {
  SeriesTally t;
  for (size_t i = 0; i < series.results.size(); ++i) {
    const int32_t taker = ScheduleBrain_GameWinner(series.games[i], series.results[i]);
    if (taker == teamA) ++t.winsA;
    if (taker == teamB) ++t.winsB;
  }
  const int32_t needed = games / 2 + 1;
  if (t.winsA >= needed || t.winsB >= needed) {
    t.winner = t.winsA >= needed ? teamA : teamB;
  } else if (!series.games.empty() && series.results.size() == series.games.size()) {
    t.winner = t.winsA != t.winsB ? (t.winsA > t.winsB ? teamA : teamB) : series.games.back().home;
  }
  if (t.winner >= 0) t.loser = t.winner == teamA ? teamB : teamA;
  return t;
}

}  // namespace

int32_t ScheduleBrain_GameWinner(const LeagueGameRecord& game, const LeagueGameStats& stats) {
  const int32_t home = stats.home.values[LeagueStatBlock::SCORE], away = stats.away.values[LeagueStatBlock::SCORE];
  if (home == away) return -1;
  return home > away ? game.home : game.away;
}

SeriesTally ScheduleBrain_TallySeries(int32_t teamA, int32_t teamB, int32_t round, int32_t games) {
  return tally(seriesGames(teamA, teamB, round), teamA, teamB, games);
}

// Brings both teams' statuses up to date on each call, and writes winner and loser only when it
// returns true. Either pointer may be null.
bool ScheduleBrain::DecideSeries(int32_t teamA, int32_t teamB, int32_t round, int32_t games, int32_t* winner,
                                 int32_t* loser) {
  const SeriesGames series = seriesGames(teamA, teamB, round);
  const SeriesTally t = tally(series, teamA, teamB, games);
  const int32_t needed = games / 2 + 1;
  if (t.winner < 0) {
    // In a best of seven, two wins give status 3, while three wins give the one-win-left status of
    // the round.
    setStatus(teamA, t.winsA == needed - 1 ? oneWinLeftStatus(round) : t.winsA + 1);
    setStatus(teamB, t.winsB == needed - 1 ? oneWinLeftStatus(round) : t.winsB + 1);
    return false;
  }
  int32_t winnerStatus = 0, loserStatus = 0;
  // The loser's stored status has to be read before the writes below replace it, because in round
  // 4 it selects between the two pairs of final statuses.
  decidedStatuses(round, LeagueTeamInfoReader().ReadTeamCont(t.loser), &winnerStatus, &loserStatus);
  setStatus(t.winner, winnerStatus);
  setStatus(t.loser, loserStatus);
  LeagueGameWriter writer;
  LeagueGameReader reader;
  for (size_t i = series.results.size(); i < series.games.size(); ++i) {
    LeagueGameStats stats{};
    // The results list ends at the first gap, so a later game may still have been played; such a
    // game keeps its state.
    if (reader.ReadGameStats(series.games[i].index, &stats)) continue;
    LeagueGameRecord cancelled = series.games[i];
    cancelled.state = GAME_NOT_NEEDED;
    writer.UpdateGame(cancelled);
  }
  if (winner) *winner = t.winner;
  if (loser) *loser = t.loser;
  return true;
}

// Returns 0 while a series is open or there is none, 1 when the round is complete and 2 when its
// only series was the final. The output trees are cleared first, so they stay empty on 0 and must
// not be the same object as current. Calling it again on a completed round posts the events again.
int32_t ScheduleBrain::AdvanceRound(const LeagueTeamStructure& current, LeagueTeamStructure* winners, int32_t round,
                                    int32_t games, LeagueTeamStructure* losers) {
  if (winners) winners->Clear();
  if (losers) losers->Clear();
  std::vector<std::vector<int32_t>> lists;
  // Uses the same test as SeedPlayoffRound. Below three teams the split into children is ignored,
  // so the last two can meet even if they come from different groups.
  if (current.ChildCount() == 0 || current.CountTeams() < 3) {
    lists.push_back(teamsOf(current));
  } else {
    for (int c = 0; c < current.ChildCount(); ++c) lists.push_back(teamsOf(*current.Child(c)));
  }
  struct Decided {
    int32_t winner, loser;
  };
  std::vector<std::vector<Decided>> results(lists.size());
  size_t seriesCount = 0;
  bool open = false;
  for (size_t l = 0; l < lists.size(); ++l) {
    const std::vector<int32_t>& list = lists[l];
    for (size_t i = 0; i < list.size() / 2; ++i) {
      Decided d{};
      ++seriesCount;
      // An open series doesn't end the loop, since the remaining ones still need their statuses
      // updated.
      if (DecideSeries(list[i], list[list.size() - 1 - i], round, games, &d.winner, &d.loser))
        results[l].push_back(d);
      else
        open = true;
    }
  }
  if (open || seriesCount == 0) return 0;
  auto fill = [&](LeagueTeamStructure* node, bool wanted) {
    if (!node) return;
    auto pick = [&](size_t l) {
      std::vector<int32_t> teams;
      for (const Decided& d : results[l]) teams.push_back(wanted ? d.winner : d.loser);
      return teams;
    };
    if (lists.size() == 1) {
      fillNode(node, current.Name(), pick(0));
      return;
    }
    // Winners keep the groups, names and order of current, which lets the next round be seeded
    // from this tree directly.
    std::vector<LeagueTeamStructure> children(lists.size());
    for (size_t l = 0; l < lists.size(); ++l) fillNode(&children[l], current.Child(int(l))->Name(), pick(l));
    node->SetName(current.Name());
    node->SetChildren(int32_t(children.size()), children.data());
  };
  fill(winners, true);
  fill(losers, false);
  // A round with a single series is taken as the final, whatever its round number; its winner is
  // stored as champion.
  const bool final = seriesCount == 1;
  for (const auto& list : results)
    for (const Decided& d : list) postDecided(d.winner, d.loser, final);
  if (!final) return 1;
  LeagueStateValueWriter().Write(LEAGUE_STATE_CHAMPION, results[0][0].winner);
  return 2;
}

ScheduleBrain* ScheduleBrain_Get() { return current; }

void ScheduleBrain_Set(ScheduleBrain* brain) { current = brain ? brain : &builtInBrain; }
