#pragma once
// The schedule brain: ranks teams into a copy of a league structure by the
// standings, writes the games of a playoff round's series, decides series
// from the played games (setting each team's series status, its CONT value)
// and advances a round to its winners until a champion is known. It keeps no
// state between calls.

#include <cstdint>

class LeagueTeamStructure;
class StatsQuery;

constexpr int SERIES_PATTERN_GAMES = 7;
// Event posted for each decided series: winner, loser, 1 for a round's only
// series (the final).
constexpr uint16_t SERIES_DECIDED_EVENT = 54;

// Series statuses (CONT of a team's league row) besides wins + 1 and the
// round results: one win from taking the series (in round 4 the second one),
// and a team carried into a round from the second structure.
constexpr int32_t SERIES_STATUS_ONE_WIN_LEFT = 4;
constexpr int32_t SERIES_STATUS_FINAL_ONE_WIN_LEFT = 6;
constexpr int32_t SERIES_STATUS_CARRIED = 5;

class LeagueGameRecord;
struct LeagueGameStats;

// A played game's winner: the team that scored more goals; -1 for a tied
// game. Playoff games are played to a result, so only a game stored before
// they were has none.
int32_t ScheduleBrain_GameWinner(const LeagueGameRecord& game, const LeagueGameStats& stats);

// A series between two teams as its games stand: the games played in date
// order up to the first one without a result, each won by its winner (a tie
// counts for neither team). The winner takes games / 2 + 1 wins; a series
// with no game left to play and no such winner (ties only) goes to the team
// with more wins, at equal wins to the home team of its last game, the
// higher seed.
struct SeriesTally {
  int32_t winsA = 0, winsB = 0;
  int32_t winner = -1, loser = -1;  // -1 while the series is open
};
SeriesTally ScheduleBrain_TallySeries(int32_t teamA, int32_t teamB, int32_t round, int32_t games);

class ScheduleBrain {
 public:
  virtual ~ScheduleBrain() = default;

  // Fills the destination as a copy of the source with the teams in the
  // standings' division order: without children the first teamsPerGroup
  // teams; with children one node per child (its name) of teamsPerGroup
  // teams taken from the standings at an offset that grows by each child's
  // own team count.
  virtual void RankTeamsInStructure(StatsQuery* standings, const LeagueTeamStructure& source,
                                    LeagueTeamStructure* destination, int32_t teamsPerGroup);
  // Reorders the team lists of the node (child by child when the ranked node
  // has children) into the order the teams have in the ranked node; teams
  // the ranked node lacks go first.
  static void OrderLikeRanking(const LeagueTeamStructure& ranked, LeagueTeamStructure* reorder);
  // Sets every participant's series status and writes the round's series
  // games from firstDay on: one list (with the second structure's teams
  // around it) when the structure has fewer than 3 teams or no children,
  // else each child apart. Returns the first day on which every series of
  // the round can be decided.
  virtual uint16_t SeedPlayoffRound(uint16_t firstDay, int32_t games, const int32_t pattern[SERIES_PATTERN_GAMES],
                                    const LeagueTeamStructure& structure, int32_t round,
                                    const LeagueTeamStructure* second);
  // The series of one list: pair i is teams[count-1-i] against teams[i],
  // even pairs from firstDay, odd ones a day later, a series' games two days
  // apart, the home side by the pattern (0 the first named). Returns the
  // day of the last deciding game.
  static uint16_t WriteSeriesGames(uint16_t firstDay, int32_t games, const int32_t pattern[SERIES_PATTERN_GAMES],
                                   int32_t count, const int32_t* teams, int32_t round);
  // True with winner and loser (either may be null) when the series is
  // decided (ScheduleBrain_TallySeries); false while it is open. Both
  // statuses are set either way; the unplayed games of a decided series get
  // game state 2.
  virtual bool DecideSeries(int32_t teamA, int32_t teamB, int32_t round, int32_t games, int32_t* winner,
                            int32_t* loser);
  // 0 while a series of the round is open (nothing else changes); 1 when
  // every series is decided (winners, and losers when given, filled in pair
  // order, one child per source child); 2 when the champion is decided
  // (league state value 28).
  virtual int32_t AdvanceRound(const LeagueTeamStructure& current, LeagueTeamStructure* winners, int32_t round,
                               int32_t games, LeagueTeamStructure* losers);
};

// The brain in place: the built-in one unless another was set.
ScheduleBrain* ScheduleBrain_Get();
// Puts another brain in place (null puts the built-in one back); not owned.
void ScheduleBrain_Set(ScheduleBrain* brain);
