/*
 * Writes team standings, player statistics, per-game rows and state values in a league and
 * compares what the readers return. Season rows are keyed by team or player, year and kind, and a
 * second write to the same key updates the row, while the per-game player writer inserts one row
 * per call. SetUp enters a league but empties no table, so tests that count rows empty the table
 * first or compare with an earlier count.
 */
#include "cmn/league/records/league_stats_writers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "cmn/db_/db_league_file.h"
#include "cmn/db_/db_manager.h"
#include "cmn/db_/db_table.h"
#include "cmn/league/records/league_player_stats_reader.h"
#include "cmn/league/records/league_state_values.h"
#include "cmn/league/records/league_team_stats_reader.h"
#include "records_fixture.h"
#include "tdb/table.h"

namespace {

class StatsWriting : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    EnterLeague();
  }
  // Counts by declaring a cursor over the whole table and taking the row count from the result;
  // the cursor has to be closed on each call. The name comes without quotes.
  int Rows(const char* table) {
    TdbResult result{};
    TdbCursorHandle cursor{};
    TDB_Execute(&result, std::string("declare %c cursor for select * from '") + table + "'\n", &cursor);
    const int rows = result.rows;
    TDB_CloseCursor(&cursor);
    return rows;
  }
};

// A record whose every stored counter differs from the others.
LeagueTeamStatsRecord standings(int32_t team, int32_t year, int32_t kind, int32_t base) {
  LeagueTeamStatsRecord r{};
  r.teamIndex = team;
  r.year = year;
  r.kind = kind;
  // The array receives pointers into r, so writing through them fills the record: with base 10 the
  // columns get 10, 11, 12 and so on.
  int32_t* values[LEAGUE_STANDINGS_COLUMNS];
  LeagueTeamStats_ColumnValues(&r, values);
  for (int i = 0; i < LEAGUE_STANDINGS_COLUMNS; ++i) *values[i] = base + i;
  for (int i = 0; i < LeagueTeamStatsRecord::LAST_TEN; ++i) r.lastTen[i] = uint32_t(1 + (i + base) % 4);
  return r;
}

// Works on copies because LeagueTeamStats_ColumnValues hands out pointers that can be written
// through. The comparison covers just the columns it lists.
bool sameStandings(const LeagueTeamStatsRecord& a, const LeagueTeamStatsRecord& b) {
  LeagueTeamStatsRecord x = a, y = b;
  int32_t* left[LEAGUE_STANDINGS_COLUMNS];
  int32_t* right[LEAGUE_STANDINGS_COLUMNS];
  LeagueTeamStats_ColumnValues(&x, left);
  LeagueTeamStats_ColumnValues(&y, right);
  for (int i = 0; i < LEAGUE_STANDINGS_COLUMNS; ++i)
    if (*left[i] != *right[i]) return false;
  return true;
}

TEST_F(StatsWriting, StandingsRowsReadBackAndASecondWriteUpdates) {
  struct Case {
    int32_t kind;
    const char* table;
  };
  for (const Case& c : {Case{0, "SSTL"}, Case{1, "SPTL"}}) {
    SCOPED_TRACE(c.kind);
    Empty(std::string("'") + c.table + "'");
    LeagueStandingsWriter writer;
    EXPECT_EQ(writer.Write(standings(4, 2005, c.kind, 10)), TDB_OK);
    EXPECT_EQ(Rows(c.table), 1);
    LeagueTeamStatsRecord back{};
    LeagueTeamStatsReader().Read(4, 2005, c.kind, &back);
    EXPECT_TRUE(sameStandings(back, standings(4, 2005, c.kind, 10)));
    EXPECT_EQ(writer.Write(standings(4, 2005, c.kind, 50)), TDB_OK);
    EXPECT_EQ(Rows(c.table), 1);
    LeagueTeamStatsReader().Read(4, 2005, c.kind, &back);
    EXPECT_TRUE(sameStandings(back, standings(4, 2005, c.kind, 50)));
    // The stored year counts from 2003.
    int32_t wins = 0;
    // Year 2005 is stored as 2, and ___W comes first in the column list, so it holds the base
    // value 50 itself.
    Run((std::string("select '") + c.table + "'.'___W' into %d4 from '" + c.table + "' where '" + c.table +
         "'.'RAEY' = %d4\n")
            .c_str(),
        &wins, 2);
    EXPECT_EQ(wins, 50);
  }
  LeagueStandingsWriter writer;
  const int before = Rows("SSTL") + Rows("SPTL");
  // Year 2002 lies before 2003, where stored years begin, and kind 2 has no table, so neither
  // write adds a row.
  writer.Write(standings(5, 2002, 0, 1));
  writer.Write(standings(5, 2006, 2, 1));
  EXPECT_EQ(Rows("SSTL") + Rows("SPTL"), before);
}

// Gives the columns of the position the values 3, 5, 7 and so on, each times the column's scale. A
// column stored in units of its scale loses the remainder, so multiples are needed to read back
// unchanged; a scale of 60 would turn 3 into 180.
LeaguePlayerStats playerStats(int32_t player, int32_t year, int32_t kind, int position) {
  LeaguePlayerStats s{};
  s.Reset();
  s.playerIndex = player;
  s.year = year;
  s.kind = kind;
  int32_t value = 3;
  for (const LeaguePlayerStatColumn& column : LeaguePlayerStats_LeagueColumns(position)) {
    s.*column.field = value * column.scale;
    value += 2;
  }
  return s;
}

TEST_F(StatsWriting, PlayerRowsOfEveryPositionAndKindReadBack) {
  for (int position : {LEAGUE_STATS_GOALIE, LEAGUE_STATS_SKATER})
    for (int32_t kind : {0, 1}) {
      SCOPED_TRACE(position * 2 + kind);
      const LeaguePlayerStats written = playerStats(7, 2004, kind, position);
      LeaguePlayerStatsWriter writer;
      EXPECT_EQ(writer.Write(written, position), TDB_OK);
      LeaguePlayerStats back{};
      back.Reset();
      ASSERT_TRUE(LeaguePlayerStatsReader().Read(7, 2004, &back, position, kind));
      for (const LeaguePlayerStatColumn& column : LeaguePlayerStats_LeagueColumns(position))
        EXPECT_EQ(back.*column.field, written.*column.field) << column.code;
    }
}

TEST_F(StatsWriting, GoalieLossesAndTiesComeBackFromTheirColumns) {
  LeaguePlayerStats goalie{};
  goalie.Reset();
  goalie.playerIndex = 9;
  goalie.year = 2003;
  goalie.kind = 0;
  goalie.wins = 21;
  goalie.losses = 13;
  goalie.ties = 4;
  ASSERT_EQ(LeaguePlayerStatsWriter().Write(goalie, LEAGUE_STATS_GOALIE), TDB_OK);
  // The year starts at -1 so that the stored 0, which stands for 2003, must come from the row.
  int32_t f004 = 0, f010 = 0, year = -1;
  Run("select 'SSPL'.'400F' into %d4 and 'SSPL'.'010F' into %d4 and 'SSPL'.'RAEY' into %d4 from 'SSPL' where "
      "'SSPL'.'XDNI' = %d4\n",
      &f004, &f010, &year, 9);
  EXPECT_EQ(f004, 13);
  EXPECT_EQ(f010, 4);
  EXPECT_EQ(year, 0);
  LeaguePlayerStats back{};
  back.Reset();
  LeaguePlayerStatsReader().Read(9, 2003, &back, LEAGUE_STATS_GOALIE, 0);
  EXPECT_EQ(back.losses, 13);
  EXPECT_EQ(back.ties, 4);
}

TEST_F(StatsWriting, TimeIsStoredInWholeMinutes) {
  struct Case {
    int32_t seconds, readBack;
  };
  // 119 seconds are stored as 1 minute and read back as 60, 59 as 0, and 3600 as 60 minutes
  // without loss.
  for (const Case& c : {Case{119, 60}, Case{59, 0}, Case{3600, 3600}}) {
    LeaguePlayerStats skater{};
    skater.Reset();
    skater.playerIndex = 11;
    skater.year = 2004;
    skater.kind = 0;
    skater.timeOnIce = c.seconds;
    // Each pass writes the same player, year and kind, so it also relies on the write replacing
    // the row of the pass before.
    LeaguePlayerStatsWriter().Write(skater, LEAGUE_STATS_SKATER);
    LeaguePlayerStats back{};
    back.Reset();
    LeaguePlayerStatsReader().Read(11, 2004, &back, LEAGUE_STATS_SKATER, 0);
    EXPECT_EQ(back.timeOnIce, c.readBack) << c.seconds;
  }
}

TEST_F(StatsWriting, PlayerRowsBefore2003AndUnknownKindsAreNotWritten) {
  const int before = Rows("SSPL") + Rows("SPPL");
  LeaguePlayerStatsWriter writer;
  // Each of these three writes has one value out of range: a year before 2003, kind 2, and
  // position 3.
  writer.Write(playerStats(12, 2002, 0, LEAGUE_STATS_SKATER), LEAGUE_STATS_SKATER);
  writer.Write(playerStats(12, 2004, 2, LEAGUE_STATS_SKATER), LEAGUE_STATS_SKATER);
  writer.Write(playerStats(12, 2004, 0, LEAGUE_STATS_SKATER), 3);
  EXPECT_EQ(Rows("SSPL") + Rows("SPPL"), before);
  writer.Write(playerStats(12, 2004, 0, LEAGUE_STATS_SKATER), LEAGUE_STATS_SKATER);
  writer.Write(playerStats(12, 2004, 1, LEAGUE_STATS_SKATER), LEAGUE_STATS_SKATER);
  EXPECT_EQ(Rows("SSPL") + Rows("SPPL"), before + 2);
  writer.DeletePlayer(12);
  EXPECT_EQ(Rows("SSPL") + Rows("SPPL"), before);
}

TEST_F(StatsWriting, PerGamePlayerValuesReadBackByKind) {
  const LeaguePlayerGameStats written{3, 40, {1, 2, 3, 4}, {5, 6, 7, 8}};
  LeaguePlayerGameStatsWriter writer;
  for (int kind : {LEAGUE_STATS_GOALIE, LEAGUE_STATS_SKATER}) {
    // Both kinds go into this table under the same player and game, so the first row must be gone
    // before the second insert.
    Empty("'SPGL'");
    ASSERT_EQ(writer.Insert(written, kind), TDB_OK);
    LeaguePlayerGameStats back{};
    LeaguePlayerGameStatsReader().Read(3, 40, &back, kind);
    if (kind == LEAGUE_STATS_SKATER)
      EXPECT_EQ(std::memcmp(back.skater, written.skater, sizeof back.skater), 0);
    else
      EXPECT_EQ(std::memcmp(back.goalie, written.goalie, sizeof back.goalie), 0);
  }
  // An unknown kind gives 1 and inserts nothing, so the row counted next is that of the last pass.
  EXPECT_EQ(writer.Insert(written, 2), 1);
  EXPECT_EQ(Rows("SPGL"), 1);
}

// A season writes some 50,000 per-game rows into a table made for 2,000:
// every row is kept, the table growing a few times, not once a game.
TEST_F(StatsWriting, PerGamePlayerRowsOutgrowTheTable) {
  // Statements spell the table name backwards: 'SPGL' there is the code LGPS here.
  const TdbCode table = TDB_StoredCode("LGPS");
  Empty("'SPGL'");
  LeaguePlayerGameStatsWriter writer;
  LeaguePlayerGameStats row{0, 0, {1, 2, 3, 4}, {5, 6, 7, 8}};
  ASSERT_EQ(writer.Insert(row, LEAGUE_STATS_SKATER), TDB_OK);
  const int32_t first = dbManager::GetTableCapacity(table);
  ASSERT_GT(first, 0);
  const int32_t rows = 3 * first;
  int grows = 0;
  for (int32_t i = 1; i < rows; ++i) {
    const uint16_t before = dbManager::GetTableCapacity(table);
    // No player and game pair repeats: the same player returns after 700 rows, when the game
    // number is 35 higher.
    row = {i % 700, i / 20, {i, i + 1, i + 2, i + 3}, {}};
    ASSERT_EQ(writer.Insert(row, LEAGUE_STATS_GOALIE), TDB_OK) << "row " << i;
    grows += dbManager::GetTableCapacity(table) != before;
  }
  EXPECT_EQ(Rows("SPGL"), rows);
  // Growing by one row at a time would take about twice the first capacity in steps, so this bound
  // demands large ones.
  EXPECT_LE(grows, 6);
  LeaguePlayerGameStats back{};
  LeaguePlayerGameStatsReader().Read(row.playerIndex, row.gameIndex, &back, LEAGUE_STATS_GOALIE);
  EXPECT_EQ(std::memcmp(back.goalie, row.goalie, sizeof back.goalie), 0);
  // The grown table is saved with the league and comes back whole.
  uint8_t* image = nullptr;
  uint32_t size = 0;
  ASSERT_TRUE(dbLeagueFile().BuildImage(LEAGUE_TYPE_SEASON, &image, &size));
  // The image is an array the caller owns; holding it here frees it even if a later ASSERT returns
  // early.
  const std::unique_ptr<uint8_t[]> saved(image);
  // Emptied so that the rows counted next must come from the image.
  Empty("'SPGL'");
  ASSERT_TRUE(dbLeagueFile().ApplyImage(LEAGUE_TYPE_SEASON, saved.get(), size));
  EXPECT_EQ(Rows("SPGL"), rows);
  back = {};
  LeaguePlayerGameStatsReader().Read(row.playerIndex, row.gameIndex, &back, LEAGUE_STATS_GOALIE);
  EXPECT_EQ(std::memcmp(back.goalie, row.goalie, sizeof back.goalie), 0);
  // The next season's reset leaves none, in a table of the first size.
  dbTable* registered = dbTable_FindStored(table);
  ASSERT_NE(registered, nullptr);
  EXPECT_EQ(registered->Reset(), TDB_OK);
  EXPECT_EQ(Rows("SPGL"), 0);
  EXPECT_EQ(dbManager::GetTableCapacity(table), first);
}

// The table stops at 65,535 rows: the insert after that reports the failure.
TEST_F(StatsWriting, PerGamePlayerRowBeyondTheLargestTableIsAFailure) {
  const TdbCode table = TDB_StoredCode("LGPS");
  Empty("'SPGL'");
  // Reserves the full size at once, so the inserts below need no growth on the way to the limit.
  ASSERT_EQ(TDB_ReserveRows(dbManager::SlotId(), table, UINT16_MAX), TDB_OK);
  LeaguePlayerGameStatsWriter writer;
  LeaguePlayerGameStats row{0, 0, {1, 2, 3, 4}, {}};
  for (int32_t i = 0; i < UINT16_MAX; ++i) {
    row.playerIndex = i % 700;
    row.gameIndex = i / 700;
    ASSERT_EQ(writer.Insert(row, LEAGUE_STATS_GOALIE), TDB_OK) << "row " << i;
  }
  // The loop ended at game 93 (65534 / 700), so game 1000 is a new key and the failure comes from
  // the table's size, not from a duplicate.
  row.gameIndex = 1000;
  EXPECT_NE(writer.Insert(row, LEAGUE_STATS_GOALIE), TDB_OK);
  EXPECT_EQ(Rows("SPGL"), int(UINT16_MAX));
}

TEST_F(StatsWriting, GameTeamStatisticsReadBackAndDelete) {
  LeagueGameStats written{};
  written.game = 17;
  written.overtime = 1;
  written.shootout = 0;
  using namespace LeagueStatBlock;
  int32_t value = 1;
  for (int slot : {SCORE, PP_CHANCES, PP_GOALS, SH_GOALS, EN_GOALS, SHOTS, PENALTIES, PENALTY_MINUTES}) {
    // Home slots get 1, 3, 5 and away slots 102, 104, 106, so swapped teams or slots show. Slots
    // not listed stay 0 on both sides, which the memcmp over the whole arrays needs.
    written.home.values[slot] = value++;
    written.away.values[slot] = 100 + value++;
  }
  LeagueGameStatsWriter writer;
  ASSERT_EQ(writer.Insert(written), TDB_OK);
  LeagueGameStats back{};
  ASSERT_TRUE(LeagueGameStatsReader().ReadGameStats(17, &back));
  EXPECT_EQ(back.game, 17);
  EXPECT_EQ(back.overtime, 1);
  EXPECT_EQ(back.shootout, 0);
  EXPECT_EQ(std::memcmp(back.home.values, written.home.values, sizeof back.home.values), 0);
  EXPECT_EQ(std::memcmp(back.away.values, written.away.values, sizeof back.away.values), 0);
  EXPECT_TRUE(writer.Delete(17));
  EXPECT_FALSE(writer.Delete(17));
  EXPECT_FALSE(LeagueGameStatsReader().ReadGameStats(17, &back));
}

TEST_F(StatsWriting, StateValuesKeepOneRowPerType) {
  Empty("'ATSL'");
  LeagueStateValueWriter writer;
  EXPECT_EQ(writer.Write(LEAGUE_STATE_SEASON_YEAR, 2004), TDB_OK);
  EXPECT_EQ(writer.Write(LEAGUE_STATE_SEASON_YEAR, 2007), TDB_OK);
  EXPECT_EQ(writer.Write(LEAGUE_STATE_DAY, -5), TDB_OK);
  EXPECT_EQ(Rows("ATSL"), 2);
  struct Case {
    int type;
    bool found;
    int32_t value;
  };
  // Types 19 and 0 are the season year and the day written above. Type 27 has no row: the read
  // gives false and leaves the 99 in place.
  for (const Case& c : {Case{19, true, 2007}, Case{0, true, -5}, Case{27, false, 99}}) {
    int32_t value = 99;
    EXPECT_EQ(LeagueStateValueReader().Read(c.type, &value), c.found) << c.type;
    EXPECT_EQ(value, c.value) << c.type;
  }
}

}  // namespace
