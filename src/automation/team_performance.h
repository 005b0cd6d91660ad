#pragma once
// One team's standing line and its best players of the current season
// (three stars and top scorers, at most four rows each) written into a page
// object: the standing values as its properties, the two tables into the
// row objects of its "Stars" and "TopScorers" containers. Nothing is written
// while no season is running.

#include <cstdint>

#include "host/com/com.h"

class StatsQuery;

// The statistics kind of the active season: 0 in a tournament (league type
// 5), else by phase: regular season 0, playoffs 1, anything else 2.
int32_t TeamPerformance_StatsKind(int32_t leagueType, int32_t phase);

class TeamPerformance {
 public:
  TeamPerformance(int32_t team, host::com::IDispatch* page);
  virtual ~TeamPerformance();
  TeamPerformance(const TeamPerformance&) = delete;
  TeamPerformance& operator=(const TeamPerformance&) = delete;

  void Fill();
  void FillStandings();
  void FillThreeStars(StatsQuery& query);
  void FillTopScorers(StatsQuery& query);

 private:
  host::com::IDispatch* page;
  int32_t team;
};
