#pragma once
// The schedule brain's playoff work: the games of a round's series, whether a
// series is decided, the result of a round with its winners, and the ranking
// that fills a first playoff round.

#include <cstdint>

class LeagueTeamStructure;
class StatsQuery;

constexpr int SERIES_PATTERN_GAMES = 7;

// A round's pairs: within each group entry i meets entry n-1-i; when every
// group holds one team the groups' teams meet each other (the final).
class ScheduleBrain {
 public:
  virtual ~ScheduleBrain() = default;
  // Creates every series of the round from *day on; *day becomes the day on
  // which the round is examined next.
  virtual void ScheduleSeries(uint16_t* day, int32_t seriesLength, const int32_t pattern[SERIES_PATTERN_GAMES],
                              const LeagueTeamStructure& round, int32_t roundNumber);
  // True when the series of the round between the teams is decided; the wins
  // of both teams so far.
  virtual bool SeriesCheck(int32_t teamA, int32_t teamB, int32_t round, int32_t seriesLength, int32_t* winsA,
                           int32_t* winsB);
  // 0 round not finished, 1 finished (winners filled), 2 final finished.
  virtual int32_t RoundResult(const LeagueTeamStructure& round, LeagueTeamStructure* winners, int32_t seriesLength,
                              int32_t roundNumber);
  // Records a round's winners in the first round's tree.
  virtual void UpdateWinners(LeagueTeamStructure* firstRound, const LeagueTeamStructure& winners);
  // Fills the target with the count best-placed teams of the structure.
  virtual void RankTeams(StatsQuery* standings, const LeagueTeamStructure& structure, LeagueTeamStructure* target,
                         int32_t count);
};

// The brain in place: the least one unless another was set.
ScheduleBrain* ScheduleBrain_Get();
// Puts another brain in place (null puts the least one back); not owned.
void ScheduleBrain_Set(ScheduleBrain* brain);
