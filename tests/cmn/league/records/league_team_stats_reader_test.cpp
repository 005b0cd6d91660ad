/*
 * Checks which row the reader picks for a team, a year and a kind, where kind 0 is the regular
 * season and 1 the playoffs. In a league the row is found by team index and by the year counted
 * from 2003. Outside one, years before 2003 go through the link table: a shipped team reads a
 * history row by its linked id, and a created team has its counts left alone. The history tables
 * are used between the acquire and release events.
 */
#include "cmn/league/records/league_team_stats_reader.h"

#include "records_fixture.h"

class LeagueTeamStatsReading : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    Empty("'SSTL'");
    Empty("'SPTL'");
    // Team 4, year 2005 (stored 2): season and playoff rows that differ.
    Run("insert into 'SSTL' set 'SSTL'.'XDNI' = %d4 and 'SSTL'.'RAEY' = %d4 and 'SSTL'.'___W' = %d4 and "
        "'SSTL'.'AGHS' = %d4 and 'SSTL'.'FGHS' = %d4 and 'SSTL'.'__0G' = %d4 and 'SSTL'.'STWL' = %d4 and "
        "'SSTL'.'EITA' = %d4\n",
        4, 2, 30, 3, 5, 1, 7, 6);
    Run("insert into 'SPTL' set 'SPTL'.'XDNI' = %d4 and 'SPTL'.'RAEY' = %d4 and 'SPTL'.'___W' = %d4\n", 4, 2, 8);
  }
};

TEST_F(LeagueTeamStatsReading, LeagueYearsReadTheirKindsRow) {
  EnterLeague();
  LeagueTeamStatsReader reader;
  LeagueTeamStatsRecord season{};
  season.Reset();
  // Reset keeps the first two working counters, so 99 is still there when Read is called and Read
  // has to clear it.
  season.working[0] = 99;
  reader.Read(4, 2005, 0, &season);
  EXPECT_EQ(season.wins, 30);
  EXPECT_EQ(season.shortHandedGoalsAgainst, 3);
  EXPECT_EQ(season.shortHandedGoalsFor, 5);
  EXPECT_EQ(season.lastTen[0], 1u);
  EXPECT_EQ(season.longestUnbeatenStreak, 7);
  EXPECT_EQ(season.awayTies, 6);
  EXPECT_EQ(season.working[0], 0);
  EXPECT_EQ(season.year, 2005);
  EXPECT_EQ(season.kind, 0);
  EXPECT_EQ(season.teamIndex, 4);

  LeagueTeamStatsRecord playoffs{};
  playoffs.Reset();
  reader.Read(4, 2005, 1, &playoffs);
  EXPECT_EQ(playoffs.wins, 8);
  EXPECT_EQ(playoffs.kind, 1);
}

TEST_F(LeagueTeamStatsReading, ACreatedTeamBefore2003KeepsTheCallersCounts) {
  Empty("'MAET'");
  // Table kind 1 makes index 6 a created team.
  Run("insert into 'MAET' set 'MAET'.'XDNI' = %d4 and 'MAET'.'ELBT' = %d4 and 'MAET'.'__DI' = %d4\n", 6, 1, 0);
  LeagueTeamStatsReader reader;
  LeagueTeamStatsRecord record{};
  record.Reset();
  record.wins = 12;
  record.winStreak = 3;
  // Year, kind and team index are filled in, although the counts stay as the caller set them.
  reader.Read(6, 2002, 0, &record);
  EXPECT_EQ(record.wins, 12);
  EXPECT_EQ(record.winStreak, 3);
  EXPECT_EQ(record.year, 2002);
  EXPECT_EQ(record.kind, 0);
  EXPECT_EQ(record.teamIndex, 6);
}

TEST_F(LeagueTeamStatsReading, AShippedTeamBefore2003ReadsItsHistoryRowWhateverTheYear) {
  // Has to come before the statements on the history tables; the tests run without the event
  // manager that would otherwise deliver it.
  Post(DB_EVENT_ACQUIRE_STATS);
  Empty("'TS3S'");
  Empty("'TP3S'");
  Empty("'MAET'");
  // Index 6 leads to shipped id 11, and the history rows below are keyed by 11, not by 6.
  Run("insert into 'MAET' set 'MAET'.'XDNI' = %d4 and 'MAET'.'ELBT' = %d4 and 'MAET'.'__DI' = %d4\n", 6, 0, 11);
  Run("insert into 'TS3S' set 'TS3S'.'XDNI' = %d4 and 'TS3S'.'___W' = %d4 and 'TS3S'.'_LTO' = %d4 and "
      "'TS3S'.'AGHS' = %d4 and 'TS3S'.'_HST' = %d4\n",
      11, 40, 3, 2, 300);
  Run("insert into 'TP3S' set 'TP3S'.'XDNI' = %d4 and 'TP3S'.'___W' = %d4\n", 11, 9);
  LeagueTeamStatsReader reader;
  LeagueTeamStatsRecord record{};
  record.Reset();
  // The inserted row gives no values for streaks, home wins, overtime wins or recent results.
  // Unlike for a created team, these must come back as 0 instead of keeping what is set here.
  record.winStreak = 3;
  record.longestUnbeatenStreak = 4;
  record.homeWins = 5;
  record.overtimeWins = 2;
  record.lastTen[0] = LEAGUE_RESULT_WIN;
  record.working[0] = 50;
  reader.Read(6, 1990, 0, &record);
  EXPECT_EQ(record.wins, 40);
  EXPECT_EQ(record.overtimeLosses, 3);
  EXPECT_EQ(record.shortHandedGoalsAgainst, 2);
  EXPECT_EQ(record.timesShortHanded, 300);
  EXPECT_EQ(record.winStreak, 0);
  EXPECT_EQ(record.longestUnbeatenStreak, 0);
  EXPECT_EQ(record.homeWins, 0);
  EXPECT_EQ(record.overtimeWins, 0);
  EXPECT_EQ(record.lastTen[0], 0u);
  EXPECT_EQ(record.working[0], 0);
  EXPECT_EQ(record.year, 1990);
  EXPECT_EQ(record.kind, 0);
  EXPECT_EQ(record.teamIndex, 6);

  LeagueTeamStatsRecord playoffs{};
  playoffs.Reset();
  // Another year, but the kind alone decides: 1 takes the 9 wins of the playoff table, where the
  // season table has 40.
  reader.Read(6, 2002, 1, &playoffs);
  EXPECT_EQ(playoffs.wins, 9);
  EXPECT_EQ(playoffs.kind, 1);
  Post(DB_EVENT_RELEASE_STATS);
}
