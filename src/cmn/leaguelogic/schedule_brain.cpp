// Least schedule brain: series on consecutive days, the first teams of the layout as the best placed (no standings yet), and no winners marked in the first round's tree.
#include "cmn/leaguelogic/schedule_brain.h"

#include <vector>

#include "cmn/league/records/league_game_reader.h"
#include "cmn/league/records/league_schedule_writers.h"
#include "cmn/league/records/league_team_structure.h"
#include "platform/text/date.h"

namespace {

ScheduleBrain leastBrain;
ScheduleBrain* current = &leastBrain;

struct Pair {
  int32_t group, slot;  // where the winner goes; group -1 for the final
  int32_t a, b;
};

// The groups of a round: its children, or the node itself without children.
std::vector<const LeagueTeamStructure*> groupsOf(const LeagueTeamStructure& round) {
  std::vector<const LeagueTeamStructure*> groups;
  for (int i = 0; i < round.ChildCount(); ++i) groups.push_back(round.Child(i));
  if (groups.empty()) groups.push_back(&round);
  return groups;
}

std::vector<Pair> pairsOf(const LeagueTeamStructure& round) {
  const std::vector<const LeagueTeamStructure*> groups = groupsOf(round);
  std::vector<Pair> pairs;
  bool single = groups.size() > 1;
  for (const LeagueTeamStructure* group : groups) single = single && group->CountTeams() == 1;
  if (single) {
    pairs.push_back({-1, 0, groups[0]->GetTeamByIndex(0), groups[1]->GetTeamByIndex(0)});
    return pairs;
  }
  for (size_t g = 0; g < groups.size(); ++g) {
    const int n = groups[g]->CountTeams();
    for (int i = 0; i < n / 2; ++i)
      pairs.push_back({int32_t(g), i, groups[g]->GetTeamByIndex(i), groups[g]->GetTeamByIndex(n - 1 - i)});
  }
  return pairs;
}

}  // namespace

void ScheduleBrain::ScheduleSeries(uint16_t* day, int32_t seriesLength, const int32_t pattern[SERIES_PATTERN_GAMES],
                                   const LeagueTeamStructure& round, int32_t roundNumber) {
  if (!day || seriesLength <= 0) return;
  const int32_t games = seriesLength < SERIES_PATTERN_GAMES ? seriesLength : SERIES_PATTERN_GAMES;
  const std::vector<Pair> pairs = pairsOf(round);
  LeagueGameWriter writer;
  for (int32_t g = 0; g < games; ++g) {
    int month = 0, dayOfMonth = 0;
    DATE_toymd(uint16_t(*day + g), nullptr, &month, &dayOfMonth, nullptr);
    for (const Pair& pair : pairs) {
      LeagueGameRecord game;
      game.month = month;
      game.day = dayOfMonth;
      const bool firstAtHome = pattern && pattern[g] == 1;
      game.home = firstAtHome ? pair.a : pair.b;
      game.away = firstAtHome ? pair.b : pair.a;
      game.round = roundNumber;
      writer.InsertGame(game);
    }
  }
  *day = uint16_t(*day + games - 1);
}

bool ScheduleBrain::SeriesCheck(int32_t teamA, int32_t teamB, int32_t round, int32_t seriesLength, int32_t* winsA,
                                int32_t* winsB) {
  const int32_t needed = seriesLength / 2 + 1;
  int32_t a = 0, b = 0;
  LeagueGameReader games;
  games.FindSeriesGames(teamA, round);
  for (int32_t i = 0; i < games.Count() && a < needed && b < needed; ++i) {
    const LeagueGameRecord& game = games.Games()[i];
    const bool series = (game.home == teamA && game.away == teamB) || (game.home == teamB && game.away == teamA);
    LeagueGameStats stats{};
    if (game.round != round || !series || !games.ReadGameStats(game.index, &stats)) continue;
    const int32_t home = stats.home.values[LeagueStatBlock::SCORE], away = stats.away.values[LeagueStatBlock::SCORE];
    if (home == away) continue;
    ((home > away) == (game.home == teamA) ? a : b) += 1;
  }
  if (winsA) *winsA = a;
  if (winsB) *winsB = b;
  return a >= needed || b >= needed;
}

int32_t ScheduleBrain::RoundResult(const LeagueTeamStructure& round, LeagueTeamStructure* winners,
                                   int32_t seriesLength, int32_t roundNumber) {
  const std::vector<Pair> pairs = pairsOf(round);
  if (pairs.empty()) return 0;
  std::vector<std::vector<int32_t>> groups(groupsOf(round).size());
  for (const Pair& pair : pairs) {
    int32_t a = 0, b = 0;
    if (!SeriesCheck(pair.a, pair.b, roundNumber, seriesLength, &a, &b)) return 0;
    if (pair.group >= 0) groups[size_t(pair.group)].push_back(a > b ? pair.a : pair.b);
  }
  if (pairs.size() == 1 && (pairs[0].group < 0 || round.CountTeams() == 2)) return 2;
  if (winners) {
    winners->Clear();
    winners->SetName(round.Name());
    if (round.ChildCount() == 0) {
      winners->SetTeams(int32_t(groups[0].size()), groups[0].data());
    } else {
      std::vector<LeagueTeamStructure> children(groups.size());
      for (size_t g = 0; g < groups.size(); ++g) {
        children[g].SetName(round.Child(int(g))->Name());
        children[g].SetTeams(int32_t(groups[g].size()), groups[g].data());
      }
      winners->SetChildren(int32_t(children.size()), children.data());
    }
  }
  return 1;
}

void ScheduleBrain::UpdateWinners(LeagueTeamStructure*, const LeagueTeamStructure&) {}

void ScheduleBrain::RankTeams(StatsQuery*, const LeagueTeamStructure& structure, LeagueTeamStructure* target,
                              int32_t count) {
  if (!target) return;
  std::vector<int32_t> teams;
  for (int i = 0; i < structure.CountTeams() && int32_t(teams.size()) < count; ++i)
    teams.push_back(structure.GetTeamByIndex(i));
  for (int32_t i = 0; i < int32_t(teams.size()); ++i) target->SetTeamByIndex(i, teams[size_t(i)]);
}

ScheduleBrain* ScheduleBrain_Get() { return current; }

void ScheduleBrain_Set(ScheduleBrain* brain) { current = brain ? brain : &leastBrain; }
