#pragma once
// The record a new league is made from: the teams chosen (indexes into the
// shipped or created team table, each with its computer flag), the schedule
// length, the rule levels, where the rosters come from and three values the
// league keeps.

#include <cstdint>

#include "automation/level_sets.h"
#include "cmn/league/league.h"

struct LeagueTeamSelection {
  int32_t count = 0;
  int32_t teams[LEAGUE_MAX_TEAMS] = {};
  int32_t computerFlags[LEAGUE_MAX_TEAMS] = {};
};

enum LeagueRosterSource : int32_t {
  LEAGUE_ROSTERS_SHIPPED = 0,
  LEAGUE_ROSTERS_ROSTER_DB = 1,  // the shipped rosters after the roster database is loaded
  LEAGUE_ROSTERS_CUSTOM = 2,     // the league logic's league team table
};

// The schedule lengths a new league may choose, by index.
constexpr int32_t LEAGUE_SCHEDULE_LENGTHS[3] = {29, 58, 82};

struct LeagueSettings {
  LeagueTeamSelection selection;
  // Index into LEAGUE_SCHEDULE_LENGTHS; another value plays 82 games.
  int32_t scheduleLengthIndex = 2;
  RuleLevelSet ruleLevels;
  int32_t rosterSource = LEAGUE_ROSTERS_SHIPPED;
  // The playoff format 0..3 (series of 1, 3, 5 or 7 games), kept as league
  // state value 25 by the playoffs-only league and the franchise.
  int32_t playoffFormat = 0;
  // Kept as league state values 30, 26 and 27.
  int32_t state30 = 0;
  int32_t state26 = 0;
  int32_t state27 = 0;
};
