/*
 * Stores a season's award winners as LAWA rows and reads them back. The two season functions
 * create an award brain, let it pick the winners of the year, and copy its candidates into records
 * that LeagueAwardsWriter turns into inserts; the pick has to run before a candidate is read.
 * Years are stored as offsets from LEAGUE_FIRST_SEASON_YEAR, and LeagueAwards_ReadSeason searches
 * with the same offset. Statements spell table and column codes backwards, so 'AWAL' is LAWA.
 */
#include "cmn/league/records/league_awards_writer.h"

#include <cstdio>
#include <memory>

#include "cmn/db_/db_file_ops.h"
#include "cmn/league/records/league_state_values.h"
#include "cmn/leaguelogic/award_brain.h"
#include "platform/runtime/print.h"
#include "tdb/cursor.h"
#include "tdb/status.h"
#include "tdb/execute.h"

namespace {

constexpr int LABEL_VALUE_CHARS = 4;
// The label takes at most 50 - 4 = 46 characters of a name. Widening the label beyond what a
// candidate's name array holds stops the build here.
static_assert(LEAGUE_AWARD_LABEL_CHARS - LABEL_VALUE_CHARS <= AWARD_NAME_CHARS);

LeagueTeamAwardRecord teamRecordOf(const AwardCandidate& candidate) {
  LeagueTeamAwardRecord record;
  record.team = candidate.team;
  // The precision limits how much of the source is read, the size how much is written, so neither
  // array needs the other's length.
  std::snprintf(record.teamName, sizeof record.teamName, "%.*s", AWARD_NAME_CHARS - 1, candidate.teamName);
  return record;
}

LeaguePlayerAwardRecord playerRecordOf(const AwardCandidate& candidate) {
  LeaguePlayerAwardRecord record;
  record.team = candidate.team;
  // The label takes fewer characters of the name than it holds, so a name
  // filling its array without an ending zero is read within its bounds.
  LeagueAward_MakeLabel(candidate.secondValue, candidate.name, record.label);
  record.playerKey = candidate.playerKey;
  return record;
}

// Answers null, after logging, when the brain can't be created; both season functions then return
// without writing a row.
std::unique_ptr<AwardBrain> brain() {
  std::unique_ptr<AwardBrain> made(AwardBrain_Create());
  if (!made) PRINT_print(PRINT_DATABASE, "LeagueSeason_WriteAwards - no room for the award brain\n");
  return made;
}

}  // namespace

void LeagueAward_MakeLabel(int32_t secondValue, const char* name, char label[LEAGUE_AWARD_LABEL_CHARS + 1]) {
  char value[16] = {};
  // Padding to four places makes the name start at offset 4 whatever the value: 7 and "Smith" give
  // "7   Smith", 12345 and "Smith" give "1234Smith".
  std::snprintf(value, sizeof value, "%-4d", int(secondValue));
  std::snprintf(label, LEAGUE_AWARD_LABEL_CHARS + 1, "%.*s%.*s", LABEL_VALUE_CHARS, value,
                LEAGUE_AWARD_LABEL_CHARS - LABEL_VALUE_CHARS, name ? name : "");
}

int LeagueAwardsWriter::WriteTeamAward(int32_t awardId, int32_t year, const LeagueTeamAwardRecord& record) {
  TdbResult result{};
  return TDB_Execute(&result,
                     "insert into 'AWAL' set 'AWAL'.'MAET' = %d4 and 'AWAL'.'__DI' = %d4 and 'AWAL'.'RAEY' = %d4\n",
                     record.team, awardId, year - LEAGUE_FIRST_SEASON_YEAR);
}

int LeagueAwardsWriter::WritePlayerAward(int32_t awardId, int32_t year, const LeaguePlayerAwardRecord& record) {
  char key[16] = {};
  // A key of -1, the record's default, is stored as the text "-1".
  std::snprintf(key, sizeof key, "%d", int(record.playerKey));
  TdbResult result{};
  return TDB_Execute(&result,
                     "insert into 'AWAL' set 'AWAL'.'MAET' = %d4 and 'AWAL'.'YALP' = %s and 'AWAL'.'_DIP' = %s and "
                     "'AWAL'.'__DI' = %d4 and 'AWAL'.'RAEY' = %d4\n",
                     record.team, static_cast<const char*>(record.label), static_cast<const char*>(key), awardId,
                     year - LEAGUE_FIRST_SEASON_YEAR);
}

void LeagueSeason_WritePlayerAwards(int32_t year) {
  const std::unique_ptr<AwardBrain> awards = brain();
  if (!awards) return;
  awards->PickRegularSeasonAwards(year);
  LeagueAwardsWriter writer;
  writer.WriteTeamAward(1, year, teamRecordOf(awards->Candidate(1)));
  // Award id, candidate slot.
  static constexpr int32_t PLAYER_AWARDS[][2] = {{4, 4},   {5, 5},   {6, 6},   {7, 7},   {8, 8},   {10, 10}, {11, 11},
                                                 {12, 12}, {13, 13}, {14, 17}, {15, 14}, {16, 15}, {17, 16}};
  // Slot and award id part ways from 14 on: award 14 takes candidate 17, and awards 15, 16 and 17
  // take candidates 14, 15 and 16.
  for (const auto& award : PLAYER_AWARDS)
    writer.WritePlayerAward(award[0], year, playerRecordOf(awards->Candidate(award[1])));
}

void LeagueSeason_WriteTeamAwards(int32_t year) {
  const std::unique_ptr<AwardBrain> awards = brain();
  if (!awards) return;
  awards->PickPlayoffAwards(year);
  LeagueAwardsWriter writer;
  // These awards use their own id as the candidate slot.
  for (int32_t award : {0, 2, 3}) writer.WriteTeamAward(award, year, teamRecordOf(awards->Candidate(award)));
  writer.WritePlayerAward(9, year, playerRecordOf(awards->Candidate(9)));
}

std::vector<LeagueAwardRow> LeagueAwards_ReadSeason(int32_t year) {
  std::vector<LeagueAwardRow> rows;
  TdbCursorHandle cursor;
  TdbResult result{};
  TDB_Execute(&result, "declare %c cursor for select * from 'AWAL' where 'AWAL'.'RAEY' = %d4\n", &cursor,
              year - LEAGUE_FIRST_SEASON_YEAR);
  // The count is saved before the loop because each fetch reuses result.
  const int count = result.status == TDB_OK ? result.rows : 0;
  for (int i = 0; i < count; ++i) {
    LeagueAwardRow row;
    // Fresh zeroed buffers on each pass keep one row's texts from showing up in the next row.
    char label[LEAGUE_AWARD_LABEL_CHARS + 14] = {}, key[32] = {};
    if (TDB_Execute(&result,
                    "fetch from %c 'AWAL'.'__DI' into %d4 and 'AWAL'.'MAET' into %d4 and 'AWAL'.'YALP' into %s and "
                    "'AWAL'.'_DIP' into %s\n",
                    &cursor, &row.awardId, &row.team, TdbBuffer{label, sizeof label}, TdbBuffer{key, sizeof key}) !=
        TDB_OK)
      break;
    row.label = label;
    row.key = key;
    rows.push_back(row);
  }
  // Reached after a failed declare and after a broken-off fetch too; the rows read up to then are
  // still returned.
  TDB_CloseCursor(&cursor);
  return rows;
}
