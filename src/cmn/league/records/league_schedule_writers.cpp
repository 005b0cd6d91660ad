/*
 * Writes a league's calendar and schedule rows with query texts that spell table and column codes
 * backwards, so 'HCSL' is LSCH and 'XDNI' is INDX. A game's INDX ties its methods together: the
 * insert derives it from the row count, while update and delete find the row by it. The closing
 * function turns the last row's month and day, which carry no year, into a day number.
 */
#include "cmn/league/records/league_schedule_writers.h"

#include "cmn/db_/db_file_ops.h"
#include "platform/runtime/print.h"
#include "platform/text/date.h"
#include "tdb/code.h"
#include "tdb/execute.h"
#include "tdb/status.h"

int LeagueCalendarWriter::WritePeriod(int32_t start, int32_t end, int32_t type) {
  // Types 1 and 257 share key 1. The delete and the insert must use the same narrowed key, or the
  // new row would not replace the old one.
  const int8_t key = int8_t(type & 0xFF);
  TdbResult result{};
  TDB_Execute(&result, "delete from 'KSTL' where 'KSTL'.'EPYT' = %d1\n", key);
  return TDB_Execute(&result,
                     "insert into 'KSTL' set 'KSTL'.'TRTS' = %d2 and 'KSTL'.'_DNE' = %d2 and 'KSTL'.'EPYT' = %d1\n",
                     int16_t(start & 0xFFFF), int16_t(end & 0xFFFF), key);
}

bool LeagueGameWriter::InsertGame(const LeagueGameRecord& record) {
  // Counted before the insert, so a schedule of 82 rows gives the new game index 82.
  const int32_t rows = LeagueGameReader().CountGames();
  if (rows < 0) {
    PRINT_print(PRINT_DATABASE, "LeagueGameWriter::InsertGame - the schedule's rows could not be counted\n");
    return false;
  }
  const int status = League_InsertGrowing(TDB_StoredCode("LSCH"), [&] {
    TdbResult result{};
    const int inserted =
        TDB_Execute(&result,
                    "insert into 'HCSL' set 'HCSL'.'_NOM' = %d4 and 'HCSL'.'_YAD' = %d4 and 'HCSL'.'EMOH' = %d4 and "
                    "'HCSL'.'YAWA' = %d4 and 'HCSL'.'TATS' = %d4 and 'HCSL'.'NUOR' = %d4 and 'HCSL'.'XDNI' = %d4\n",
                    record.month, record.day, record.home, record.away, record.state, record.round, rows);
    // An insert that reports TDB_OK but adds no row is passed on as a full table, not as a
    // success.
    return inserted == TDB_OK && result.rows == 0 ? TDB_TABLE_FULL : inserted;
  });
  if (status != TDB_OK)
    PRINT_print(PRINT_DATABASE, "LeagueGameWriter::InsertGame - game %d not written (status %d)\n", int(rows),
                status);
  return status == TDB_OK;
}

bool LeagueGameWriter::UpdateGame(const LeagueGameRecord& record) {
  TdbResult result{};
  TDB_Execute(&result,
              "update 'HCSL' set 'HCSL'.'_NOM' = %d4 and 'HCSL'.'_YAD' = %d4 and 'HCSL'.'EMOH' = %d4 and "
              "'HCSL'.'YAWA' = %d4 and 'HCSL'.'TATS' = %d4 and 'HCSL'.'NUOR' = %d4 where 'HCSL'.'XDNI' = %d4\n",
              record.month, record.day, record.home, record.away, record.state, record.round, record.index);
  return result.rows != 0;
}

bool LeagueGameWriter::DeleteGame(const LeagueGameRecord& record) {
  TdbResult result{};
  TDB_Execute(&result, "delete from 'HCSL' where 'HCSL'.'XDNI' = %d4\n", record.index);
  return result.rows != 0;
}

uint16_t League_DayAfterLastGame(LeagueGameReader* games, uint16_t* outDay, uint16_t seasonStart) {
  LeagueGameRecord last;
  if (!games || !games->ReadGame(games->CountGames() - 1, &last))
    PRINT_print(PRINT_DATABASE, "League_DayAfterLastGame - the schedule has no game\n");
  int year = 0;
  DATE_toymd(seasonStart, &year, nullptr, nullptr, nullptr);
  uint16_t day = DATE_fromymd(nullptr, year, last.month, last.day);
  // With a season start of 1 October 2003 and a last game on 4 April, the first try is 4 April
  // 2003, before the start, so the day becomes 4 April 2004 and the result 5 April.
  if (day < seasonStart) day = DATE_fromymd(nullptr, year + 1, last.month, last.day);
  const uint16_t after = uint16_t(day + 1);
  if (outDay) *outDay = after;
  return after;
}
