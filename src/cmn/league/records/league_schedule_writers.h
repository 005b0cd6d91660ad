#pragma once
// The writers of a league's calendar periods (LTSK, one row per period type)
// and of its schedule (LSCH, one row per game), and the day after the
// schedule's last game.

#include <cstdint>

#include "cmn/league/records/league_game_reader.h"
#include "cmn/league/records/league_reader_writer.h"

class LeagueCalendarWriter : public LeagueReaderWriterMixin {
 public:
  // Replaces the period of the type (its low 8 bits) with the days (their low
  // 16 bits); the insert's status. The old row is deleted first, so a failed
  // insert leaves the type without a period.
  int WritePeriod(int32_t start, int32_t end, int32_t type);
};

class LeagueGameWriter : public LeagueReaderWriterMixin {
 public:
  // Appends the game with the schedule's row count as its index (the
  // record's own index is not used); true when a row was inserted. Nothing is
  // inserted when the rows cannot be counted.
  bool InsertGame(const LeagueGameRecord& record);
  // Rewrites the game whose index is the record's; true when a row changed.
  bool UpdateGame(const LeagueGameRecord& record);
  // True when the game's row was deleted.
  bool DeleteGame(const LeagueGameRecord& record);
};

// The day after the schedule's last row: its month and day in the season
// start's year, or the year after when that falls before the season start.
// Stored in *outDay and returned. The schedule must hold a game.
uint16_t League_DayAfterLastGame(LeagueGameReader* games, uint16_t* outDay, uint16_t seasonStart);
