#pragma once
// The league's numbered state values: one LSTA row per state type (the key),
// holding a 32-bit value.

#include <cstdint>

#include "cmn/league/records/league_reader_writer.h"

// The first season of a league: league statistics rows are keyed by the year
// minus this one.
constexpr int32_t LEAGUE_FIRST_SEASON_YEAR = 2003;

// State types the league records read and write themselves.
enum LeagueStateType : int {
  LEAGUE_STATE_DAY = 0,
  LEAGUE_STATE_PLAYOFF_ROUND = 1,
  LEAGUE_STATE_PHASE = 2,
  LEAGUE_STATE_USER_TEAMS = 3,  // bit i set: team entry i is user-controlled
  LEAGUE_STATE_USER_TEAM = 4,   // a franchise's first user-controlled team entry
  LEAGUE_STATE_SEASON_YEAR = 19,
  LEAGUE_STATE_SALARY_FLOOR = 21,
  LEAGUE_STATE_HIGHEST_MONEY = 22,
  LEAGUE_STATE_TEAM_COUNT = 23,
  LEAGUE_STATE_SCHEDULE_LENGTH = 24,
  LEAGUE_STATE_SERIES_LENGTH = 25,
  LEAGUE_STATE_SETTING_26 = 26,  // from a new league's settings
  LEAGUE_STATE_CPU_TRADES = 27,
  LEAGUE_STATE_CHAMPION = 28,   // the champion once the last series is decided
  LEAGUE_STATE_HALL_OF_FAME_RULE = 29,  // a franchise's rule level its hall-of-fame entry keeps
  LEAGUE_STATE_SETTING_30 = 30,  // from a new league's settings
  LEAGUE_STATE_TYPE7_RULE = 31,  // a creation setting of league type 7
  LEAGUE_STATE_NEXT_PLAYER = 32,
};

class LeagueStateValueReader {
 public:
  virtual ~LeagueStateValueReader() = default;
  // True with the value when the type has a row; otherwise value is left as
  // it was (callers set their default first).
  bool Read(int type, int32_t* value);
};

class LeagueStateValueWriter : public LeagueReaderWriterMixin {
 public:
  // Replaces the type's row; the insert's status.
  int Write(int type, int32_t value);
};
