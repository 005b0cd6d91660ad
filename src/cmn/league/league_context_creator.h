#pragma once
// Hands the league figures a league game shows to its match set-up: each
// dressed player's statistics of the year and of his career, a mark on each
// side's leading goal scorer, and each team's standings values and ranks.

#include <cstdint>

class ILeagueMatchSetUp;

class LeagueContextCreator {
 public:
  // statsKind: 0 regular season, 1 playoffs.
  LeagueContextCreator(ILeagueMatchSetUp* setUp, int32_t year, int32_t standingsFlag, int32_t statsKind);

  // Value kind 0, then the leading-scorer mark (kind 3, column 3) per side.
  void FillPlayerYearStats();
  // Value kind 1.
  void FillPlayerCareerStats();
  // Clears the team items, then the year's team values as kind 0.
  void FillTeamValues();
  // The team values of the year before as kind 1.
  void FillPreviousYearTeamValues();

 private:
  void FillPlayerStats(bool career);
  void FillTeamStandings(int32_t year, int kind);

  ILeagueMatchSetUp* setUp;
  int32_t year;
  int32_t standingsFlag;
  int32_t statsKind;
};
