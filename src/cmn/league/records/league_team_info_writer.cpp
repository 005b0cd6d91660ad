/*
 * Turns team records into rows of the league tables and updates rows already there. Creating a
 * team takes the next index from a cursor over 'AETL', copies a created team into 'TTCL' where
 * needed, then inserts the link row and the strategy row under that one index. Codes stand
 * reversed in the statement text, so 'AETL' is LTEA and 'XDNI' is INDX. Arguments bind by position
 * and must keep the order of their text.
 */
#include "cmn/league/records/league_team_info_writer.h"

#include "cmn/league/records/league_team_links.h"
#include "tdb/execute.h"
#include "tdb/status.h"

// The record's teamIndex is looked up in 'MAET', so it must be the team's index outside the
// league; the index returned is the new one.
int32_t LeagueTeamInfoWriter::CreateLeagueTeam(const LeagueTeamRecord& record) {
  if (!cursor) return -1;
  TdbResult result{};
  const int rows =
      TDB_Execute(&result, "declare %c cursor for select * from 'AETL'\n", cursor) == TDB_OK ? result.rows : 0;
  const int32_t index = League_NextIndexFromCursor(cursor, rows, "fetch from %c 'AETL'.'XDNI' into %d4\n");
  LeagueTeamLink link = LeagueTeamLinks_ReadShipped(record.teamIndex);
  if (link.tableKind != LEAGUE_TABLE_SHIPPED) link.id = EnsureLeagueCreatedTeam(link.id, record);
  TDB_Execute(&result, "insert into 'AETL' set 'AETL'.'XDNI' = %d4 and 'AETL'.'__DI' = %d4 and 'AETL'.'ELBT' = %d4\n",
              index, link.id, link.tableKind);
  using namespace LeagueStrategy;
  const int32_t* s = record.strategy;
  // OPRE (9) is passed before DPRE (8) because the text names 'ERPO' before 'ERPD'; the rest run
  // in array order.
  TDB_Execute(&result,
              "insert into 'TSTL' set 'TSTL'.'1FFO' = %d4 and 'TSTL'.'2FFO' = %d4 and 'TSTL'.'3FFO' = %d4 and "
              "'TSTL'.'4FFO' = %d4 and 'TSTL'.'EFED' = %d4 and 'TSTL'.'__PP' = %d4 and 'TSTL'.'__KP' = %d4 and "
              "'TSTL'.'EROF' = %d4 and 'TSTL'.'ERPO' = %d4 and 'TSTL'.'ERPD' = %d4 and 'TSTL'.'XDNI' = %d4\n",
              s[OFF1], s[OFF2], s[OFF3], s[OFF4], s[DEFE], s[PP], s[PK], s[FORE], s[OPRE], s[DPRE], index);
  return index;
}

int32_t LeagueTeamInfoWriter::EnsureLeagueCreatedTeam(int32_t id, const LeagueTeamRecord& record) {
  uint8_t art = 0;
  TdbResult result{};
  // The art value is read only to learn whether the row exists, so a second call for the same id
  // inserts nothing.
  const int status =
      TDB_Execute(&result, "select 'TTCL'.'_TRA' into %u1 from 'TTCL' where 'TTCL'.'XDNI' = %d4\n", &art, id);
  if (status == TDB_OK && result.rows > 0) return id;
  // The two colours go in less LEAGUE_COLOUR_OFFSET: 103 is stored as 3.
  TDB_Execute(&result,
              "insert into 'TTCL' set 'TTCL'.'XDNI' = %d4 and 'TTCL'.'EMNF' = %s and 'TTCL'.'RBBA' = %s and "
              "'TTCL'.'EMNS' = %s and 'TTCL'.'GAEL' = %d1 and 'TTCL'.'_TRA' = %u1 and 'TTCL'.'IDUA' = %d1 and "
              "'TTCL'.'KABH' = %d1 and 'TTCL'.'KABA' = %d1\n",
              id, record.fullName, record.abbreviation, record.shortName, int32_t(record.league), int32_t(record.art),
              int32_t(record.audi), int32_t(record.homeColour) - LEAGUE_COLOUR_OFFSET,
              int32_t(record.awayColour) - LEAGUE_COLOUR_OFFSET);
  return id;
}

void LeagueTeamInfoWriter::WriteStrategy(const LeagueTeamRecord& record) {
  using namespace LeagueStrategy;
  const int32_t* s = record.strategy;
  // This is the key of whichever table is chosen, so during a league the record must carry the
  // league team index.
  const int32_t index = record.teamIndex;
  const char* text =
      League_IsActive()
          ? "update 'TSTL' set 'TSTL'.'1FFO' = %d4 and 'TSTL'.'2FFO' = %d4 and 'TSTL'.'3FFO' = %d4 and 'TSTL'.'4FFO' = "
            "%d4 and 'TSTL'.'EFED' = %d4 and 'TSTL'.'__PP' = %d4 and 'TSTL'.'__KP' = %d4 and 'TSTL'.'EROF' = %d4 and "
            "'TSTL'.'ERPO' = %d4 and 'TSTL'.'ERPD' = %d4 where 'TSTL'.'XDNI' = %d4\n"
          : "update 'TSTE' set 'TSTE'.'1FFO' = %d4 and 'TSTE'.'2FFO' = %d4 and 'TSTE'.'3FFO' = %d4 and 'TSTE'.'4FFO' = "
            "%d4 and 'TSTE'.'EFED' = %d4 and 'TSTE'.'__PP' = %d4 and 'TSTE'.'__KP' = %d4 and 'TSTE'.'EROF' = %d4 and "
            "'TSTE'.'ERPO' = %d4 and 'TSTE'.'ERPD' = %d4 where 'TSTE'.'XDNI' = %d4\n";
  TdbResult result{};
  TDB_Execute(&result, text, s[OFF1], s[OFF2], s[OFF3], s[OFF4], s[DEFE], s[PP], s[PK], s[FORE], s[OPRE], s[DPRE],
              index);
}

bool LeagueTeamInfoWriter::SetContField(int32_t index, int32_t value) {
  if (!League_IsActive()) return false;
  TdbResult result{};
  // The row count tells a matched team from a statement that ran but found no such index.
  return TDB_Execute(&result, "update 'AETL' set 'AETL'.'TNOC' = %d4 where 'AETL'.'XDNI' = %d4\n", value, index) ==
             TDB_OK &&
         result.rows > 0;
}
