/*
 * Reads the league's schedule (LSCH) and the team statistics of played games (LGST). The search
 * methods of LeagueGameReader each declare the inherited cursor with their own condition and pass
 * the row count to TakeRows, which fills the games array and closes the cursor; GetGame then
 * copies from that array until the next search. Single games and statistics are read by plain
 * selects that use neither cursor nor array. Both statistics readers share one function, and the
 * free functions at the end read the practice setting.
 */
#include "cmn/league/records/league_game_reader.h"

#include <cstring>
#include <new>

#include "platform/text/date.h"
#include "tdb/execute.h"
#include "tdb/status.h"

namespace {

// Runs a search declare and answers its row count (0 when it fails).
template <typename... Args>
int declare(const char* text, Args&&... arguments) {
  // A failed declare looks like a search without matches, which lets the searches pass the result
  // straight to TakeRows.
  TdbResult result{};
  return TDB_Execute(&result, text, std::forward<Args>(arguments)...) == TDB_OK ? result.rows : 0;
}

bool readGameStats(int32_t game, LeagueGameStats* out) {
  LeagueGameStats stats{};
  LeagueTeamGameBlock& home = stats.home;
  LeagueTeamGameBlock& away = stats.away;
  using namespace LeagueStatBlock;
  // These two columns are read with %d1, so they go through one-byte variables before becoming
  // flags.
  int8_t shootout = 0, overtime = 0;
  TdbResult result{};
  // Columns come in pairs, away before home, and the target pointers follow the same order;
  // swapping one pair would give each team the other's figures.
  const int status = TDB_Execute(
      &result,
      "select 'TSGL'.'CPPA' into %d4 and 'TSGL'.'CPPH' into %d4 and 'TSGL'.'GHSA' into %d4 and 'TSGL'.'GHSH' into %d4 "
      "and 'TSGL'.'GNEA' into %d4 and 'TSGL'.'GNEH' into %d4 and 'TSGL'.'GPPA' into %d4 and 'TSGL'.'GPPH' into %d4 and "
      "'TSGL'.'MIPA' into %d4 and 'TSGL'.'MIPH' into %d4 and 'TSGL'.'NEPA' into %d4 and 'TSGL'.'NEPH' into %d4 and "
      "'TSGL'.'OCSA' into %d4 and 'TSGL'.'OCSH' into %d4 and 'TSGL'.'THSA' into %d4 and 'TSGL'.'THSH' into %d4 and "
      "'TSGL'.'TUOS' into %d1 and 'TSGL'.'__TO' into %d1 from 'TSGL' where 'TSGL'.'XDNI' = %d4\n",
      &away.values[PP_CHANCES], &home.values[PP_CHANCES], &away.values[SH_GOALS], &home.values[SH_GOALS],
      &away.values[EN_GOALS], &home.values[EN_GOALS], &away.values[PP_GOALS], &home.values[PP_GOALS],
      &away.values[PENALTY_MINUTES], &home.values[PENALTY_MINUTES], &away.values[PENALTIES], &home.values[PENALTIES],
      &away.values[SCORE], &home.values[SCORE], &away.values[SHOTS], &home.values[SHOTS], &shootout, &overtime, game);
  // A game without a statistics row clears out, so no figures from an earlier call remain in it.
  if (status != TDB_OK || result.rows == 0) {
    *out = LeagueGameStats{};
    return false;
  }
  stats.game = game;
  stats.overtime = overtime != 0;
  stats.shootout = shootout != 0;
  *out = stats;
  return true;
}

}  // namespace

LeagueGameReader::~LeagueGameReader() { delete[] games; }

// Looks a game up by its LSCH index and writes to out only when the row was found. The list of the
// last search is not affected.
bool LeagueGameReader::ReadGame(int32_t index, LeagueGameRecord* out) {
  int32_t month = 0, day = 0, home = 0, away = 0, state = 0, round = 0;
  TdbResult result{};
  const int status =
      TDB_Execute(&result,
                  "select 'HCSL'.'_NOM' into %d4 and 'HCSL'.'_YAD' into %d4 and 'HCSL'.'EMOH' into %d4 and "
                  "'HCSL'.'YAWA' into %d4 and 'HCSL'.'TATS' into %d4 and 'HCSL'.'NUOR' into %d4 from 'HCSL' where "
                  "'HCSL'.'XDNI' = %d4\n",
                  &month, &day, &home, &away, &state, &round, index);
  if (status != TDB_OK || result.rows == 0) return false;
  out->index = index;
  out->month = month;
  out->day = day;
  out->home = home;
  out->away = away;
  out->state = state;
  out->round = round;
  return true;
}

// Answers -1 without a cursor or when closing it fails, so 0 can stand for a schedule with no
// rows.
int32_t LeagueGameReader::CountGames() {
  if (!cursor) return -1;
  const int rows = declare("declare %c cursor for select * from 'HCSL'\n", cursor);
  if (TDB_CloseCursor(cursor) != TDB_OK) return -1;
  return rows;
}

// Expects the cursor just declared by the caller and the number of rows it found. The fetch names
// its own columns, so the same loop serves searches that select INDX alone and the one that
// selects everything.
void LeagueGameReader::TakeRows(int rows) {
  count = rows;
  // With no rows the old array stays allocated but out of reach, since GetGame checks against
  // count.
  if (count > 0) {
    delete[] games;
    games = new (std::nothrow) LeagueGameRecord[count];
    // A count of 0 skips the loop, yet the cursor is still closed below.
    if (!games) count = 0;
  }
  TdbResult result{};
  for (int i = 0; i < count; ++i) {
    LeagueGameRecord& game = games[i];
    if (TDB_Execute(&result,
                    "fetch from %c 'HCSL'.'XDNI' into %d4 and 'HCSL'.'_NOM' into %d4 and 'HCSL'.'_YAD' into %d4 and "
                    "'HCSL'.'EMOH' into %d4 and 'HCSL'.'YAWA' into %d4 and 'HCSL'.'TATS' into %d4 and 'HCSL'.'NUOR' "
                    "into %d4\n",
                    cursor, &game.index, &game.month, &game.day, &game.home, &game.away, &game.state,
                    &game.round) != TDB_OK) {
      // Keeps the games read in full: a failure on the fourth row leaves a count of 3.
      count = i;
      break;
    }
  }
  TDB_CloseCursor(cursor);
}

void LeagueGameReader::FindGamesOnDate(int32_t day, int32_t month) {
  // Reset before the cursor check, so a search that can't run shows an empty list and not the
  // previous one.
  count = 0;
  if (!cursor) return;
  TakeRows(declare(
      "declare %c cursor for select 'HCSL'.'XDNI' from 'HCSL' where 'HCSL'.'_YAD' = %d4 and 'HCSL'.'_NOM' = %d4\n",
      cursor, day, month));
}

void LeagueGameReader::FindGamesOnDay(uint16_t dayNumber) {
  int month = 0, day = 0;
  // The year is not asked for, because the search matches schedule rows by day and month alone.
  DATE_toymd(dayNumber, nullptr, &month, &day, nullptr);
  FindGamesOnDate(day, month);
}

void LeagueGameReader::FindUnplayedGamesOnDate(int32_t day, int32_t month) {
  count = 0;
  if (!cursor) return;
  // State 0 is the condition for a game not yet played.
  TakeRows(declare("declare %c cursor for select 'HCSL'.'XDNI' from 'HCSL' where 'HCSL'.'_YAD' = %d4 and "
                   "'HCSL'.'_NOM' = %d4 and 'HCSL'.'TATS' = %d4\n",
                   cursor, day, month, 0));
}

void LeagueGameReader::FindSeriesGames(int32_t team, int32_t round) {
  count = 0;
  if (!cursor) return;
  TakeRows(declare("declare %c cursor for select 'HCSL'.'XDNI' from 'HCSL' where 'HCSL'.'NUOR' = %d4 and "
                   "'HCSL'.'YAWA' = %d4 or 'HCSL'.'EMOH' = %d4\n",
                   cursor, round, team, team));
}

void LeagueGameReader::ReadAllGames() {
  count = 0;
  if (!cursor) return;
  TakeRows(declare("declare %c cursor for select * from 'HCSL'\n", cursor));
}

// Here index is a place in the last search's list, from 0 to count - 1, and not the LSCH index
// that ReadGame takes.
bool LeagueGameReader::GetGame(int32_t index, LeagueGameRecord* out) const {
  if (!out || index < 0 || index >= count) return false;
  *out = games[index];
  return true;
}

bool LeagueGameReader::ReadGameStats(int32_t game, LeagueGameStats* out) { return readGameStats(game, out); }

void LeagueStatBlock_Clear(LeagueTeamGameBlock* block) { *block = LeagueTeamGameBlock{}; }

LeagueGameStatsReader::~LeagueGameStatsReader() { delete[] buffer; }

bool LeagueGameStatsReader::ReadGameStats(int32_t game, LeagueGameStats* out) { return readGameStats(game, out); }

bool League_ReadPracticeSetting(char* text, size_t size) {
  TdbResult result{};
  TDB_Execute(&result, "select 'ARPL'.'CARP' into %s from 'ARPL'\n", TdbBuffer{text, size});
  return true;
}

bool League_ReadPracticePlan(uint8_t* plan, size_t size) {
  // Cleared first so that a plan that can't be read is left as zeros.
  std::memset(plan, 0, size);
  TdbResult result{};
  // The column is fetched as raw bytes with %b, where League_ReadPracticeSetting fetches the same
  // column as text. Both a good status and a row are needed, since a select on an empty table may
  // still succeed.
  return TDB_Execute(&result, "select 'ARPL'.'CARP' into %b from 'ARPL'\n", TdbBuffer{plan, size}) == TDB_OK &&
         result.rows > 0;
}
