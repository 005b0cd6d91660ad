#pragma once
// The league schedule (LSCH, one row per game), the team statistics of a
// played game (LGST) and the franchise team's practice plan (LPRA).

#include <cstddef>
#include <cstdint>

#include "cmn/league/records/league_reader_writer.h"

// A value holder whose only operation is its destructor.
class DbArgHolderA {
 public:
  virtual ~DbArgHolderA() = default;
};

// A value holder of two values.
class DbArgHolderC {
 public:
  virtual ~DbArgHolderC() = default;
  int32_t first = 0;
  int32_t second = 0;
};

class LeagueGameRecord : public DbArgHolderA {
 public:
  int32_t index = 0;
  int32_t month = 0;
  int32_t day = 0;
  int32_t home = 0;
  int32_t away = 0;
  int32_t unused = 0;
  int32_t state = 0;  // 0 for a game not yet played
  int32_t round = 0;
};

constexpr int LEAGUE_STAT_BLOCK_VALUES = 26;

struct LeagueTeamGameBlock {
  int32_t values[LEAGUE_STAT_BLOCK_VALUES];
};

namespace LeagueStatBlock {
constexpr int SCORE = 0, PP_CHANCES = 5, PP_GOALS = 6, SH_GOALS = 7, EN_GOALS = 8, SHOTS = 9, PENALTIES = 24,
              PENALTY_MINUTES = 25;
}

struct LeagueGameStats {
  int32_t unused;
  int32_t game;
  uint8_t overtime;
  uint8_t shootout;
  int16_t unused2;
  LeagueTeamGameBlock home;
  LeagueTeamGameBlock away;
};

void LeagueStatBlock_Clear(LeagueTeamGameBlock* block);

class LeagueGameReader : public LeagueReaderWriterMixin {
 public:
  ~LeagueGameReader() override;

  // False, out untouched, when the game has no row.
  bool ReadGame(int32_t index, LeagueGameRecord* out);
  // The schedule's row count; -1 when the counting cursor cannot be closed.
  int32_t CountGames();
  // The searches: each replaces the games of the last search when it finds any.
  void FindGamesOnDate(int32_t day, int32_t month);
  // The games of a day number of the calendar.
  void FindGamesOnDay(uint16_t dayNumber);
  void FindUnplayedGamesOnDate(int32_t day, int32_t month);
  // The team's games of one round: the round's away games, and (the query's
  // "and" binding before its "or") the team's home games of every round;
  // callers keep the rows of their round and pair.
  void FindSeriesGames(int32_t team, int32_t round);
  void ReadAllGames();
  int32_t Count() const { return count; }
  const LeagueGameRecord* Games() const { return games; }
  // False when out is null or the index is not below the count.
  bool GetGame(int32_t index, LeagueGameRecord* out) const;
  // As LeagueGameStatsReader::ReadGameStats.
  bool ReadGameStats(int32_t game, LeagueGameStats* out);

 private:
  // Takes the declared cursor's rows into the games, then closes it.
  void TakeRows(int rows);

  LeagueGameRecord* games = nullptr;
  int32_t count = 0;
};


class LeagueGameStatsReader : public LeagueReaderWriterMixin {
 public:
  ~LeagueGameStatsReader() override;
  // False, the record zeroed, when the game has no statistics row.
  bool ReadGameStats(int32_t game, LeagueGameStats* out);

 private:
  uint8_t* buffer = nullptr;
};

// The practice plan into the caller's buffer; true.
bool League_ReadPracticeSetting(char* text, size_t size);
// The practice plan's bytes (one a day of the year, rest days 0) into plan;
// false, plan zeroed, without a row.
bool League_ReadPracticePlan(uint8_t* plan, size_t size);
