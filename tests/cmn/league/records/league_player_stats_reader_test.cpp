/*
 * Checks how season, playoff, career and single-game statistics are read for a player index. Read
 * picks its source by year: before 2003 it follows the player's shipped link to history rows keyed
 * by id, and from 2003 it reads league rows keyed by the index itself. The position argument picks
 * skater or goalie columns, and the kind argument season (0) or playoffs (1). ReadCareer sums both
 * sources up to the year asked. The fixture acquires the history database before the tests insert
 * history rows and releases it afterwards.
 */
#include "cmn/league/records/league_player_stats_reader.h"

#include "cmn/league/records/league_player_links.h"
#include "player_rows.h"

class LeaguePlayerStatsReading : public PlayerRowsTest {
 protected:
  void SetUp() override {
    PlayerRowsTest::SetUp();
    shippedId = FirstShippedId();
    shippedIndex = LeaguePlayerLinks_FindShippedIndex(shippedId);
    ASSERT_GE(shippedIndex, 0);
    for (const char* table : {"'SSPL'", "'SPPL'", "'SPGL'"}) Empty(table);
    // History rows exist only while the history database is held; its tables
    // have no room beyond the rows they came with.
    Post(DB_EVENT_ACQUIRE_STATS);
    for (const char* table : {"'PSCS'", "'PPCS'", "'GSCS'", "'GPCS'"}) Empty(table);
  }
  void TearDown() override {
    Post(DB_EVENT_RELEASE_STATS);
    PlayerRowsTest::TearDown();
  }
  // Shots 10 x goals, plus/minus -3 and, in a season row, one game-tying goal.
  void InsertSkaterHistory(const char* table, int32_t year, int32_t games, int32_t goals) {
    // OnTable puts the table name in place of each '@', so one text serves the season and the
    // playoff table.
    const std::string text = OnTable("insert into '@' set '@'.'XDNI' = %d4 and '@'.'RAEY' = %d4 and '@'.'__PG' = %d4 "
                                     "and '@'.'___G' = %d4 and '@'.'TOHS' = %d4 and '@'.'NMLP' = %d4",
                                     table);
    if (std::string(table) == "PSCS")
      Run((text + " and 'PSCS'.'_GTG' = %d4\n").c_str(), shippedId, year, games, goals, 10 * goals, -3, 1);
    else
      Run((text + "\n").c_str(), shippedId, year, games, goals, 10 * goals, -3);
  }
  // Minutes are read back as seconds; the fixed 30, 2 and 4 come back as shots, plus/minus and
  // counterF008. Goals are not set, so these rows add none to a career.
  void InsertLeagueSkater(const char* table, int32_t player, int32_t year, int32_t games, int32_t minutes) {
    Run(OnTable("insert into '@' set '@'.'XDNI' = %d4 and '@'.'RAEY' = %d4 and '@'.'410F' = %d4 and "
                "'@'.'100F' = %d4 and '@'.'400F' = %d4 and '@'.'110F' = %d4 and '@'.'800F' = %d4\n",
                table)
            .c_str(),
        player, year, games, minutes, 30, 2, 4);
  }

  // History rows are keyed by shippedId and league rows by shippedIndex; a row inserted under the
  // wrong one is not found.
  int32_t shippedId = -1;
  int32_t shippedIndex = -1;
};

TEST_F(LeaguePlayerStatsReading, HistoryBefore2003AndLeagueTablesFrom2003) {
  LeaguePlayerStatsReader reader;
  // The year columns have different bases: history stores the year less 1958, so 44 is 2002 and 43
  // is 2001, while league rows store the year less 2003, so 0 is 2003.
  InsertSkaterHistory("PSCS", 44, 10, 4);
  InsertSkaterHistory("PSCS", 43, 20, 10);
  InsertSkaterHistory("PPCS", 44, 3, 1);
  InsertLeagueSkater("SSPL", shippedIndex, 0, 7, 20);
  InsertLeagueSkater("SSPL", shippedIndex, 1, 99, 1);

  LeaguePlayerStats season{};
  season.Reset();
  season.counterF002 = 9;     // history rows hold no such counter
  season.starSelections = 5;  // nor star selections, which stay
  ASSERT_TRUE(reader.Read(shippedIndex, 2002, &season, LEAGUE_STATS_SKATER, 0));
  EXPECT_EQ(season.gamesPlayed, 10);
  EXPECT_EQ(season.goals, 4);
  EXPECT_EQ(season.shots, 40);
  EXPECT_EQ(season.plusMinus, -3);
  EXPECT_EQ(season.gameTyingGoals, 1);
  EXPECT_EQ(season.counterF002, 0);
  EXPECT_EQ(season.starSelections, 5);
  EXPECT_EQ(season.kind, 0);
  EXPECT_EQ(season.year, 2002);
  EXPECT_EQ(season.playerIndex, shippedIndex);

  LeaguePlayerStats playoffs{};
  playoffs.Reset();
  // Preset to show that a counter with no playoff value is cleared rather than left.
  playoffs.gameTyingGoals = 9;
  ASSERT_TRUE(reader.Read(shippedIndex, 2002, &playoffs, LEAGUE_STATS_SKATER, 1));
  EXPECT_EQ(playoffs.gamesPlayed, 3);
  EXPECT_EQ(playoffs.gameTyingGoals, 0);
  EXPECT_EQ(playoffs.kind, 1);

  LeaguePlayerStats league{};
  league.Reset();
  ASSERT_TRUE(reader.Read(shippedIndex, 2003, &league, LEAGUE_STATS_SKATER, 0));
  EXPECT_EQ(league.gamesPlayed, 7);
  EXPECT_EQ(league.timeOnIce, 20 * 60);
  EXPECT_EQ(league.shots, 30);
  EXPECT_EQ(league.plusMinus, 2);
  EXPECT_EQ(league.counterF008, 4);

  // With no row for 2005 the call returns false and keeps the counts, but the year is written all
  // the same.
  LeaguePlayerStats missing{};
  missing.Reset();
  missing.goals = 6;
  EXPECT_FALSE(reader.Read(shippedIndex, 2005, &missing, LEAGUE_STATS_SKATER, 0));
  EXPECT_EQ(missing.goals, 6);
  EXPECT_EQ(missing.year, 2005);
}

TEST_F(LeaguePlayerStatsReading, GoalieColumns) {
  LeaguePlayerStatsReader reader;
  // 60 minutes with 3 goals on 30 shots: 3 x 3600 / 3600 = 3.0 goals against, and (30 - 3) / 30 =
  // 0.9 saved.
  Run("insert into 'SPPL' set 'SPPL'.'XDNI' = %d4 and 'SPPL'.'RAEY' = %d4 and 'SPPL'.'100F' = %d4 and "
      "'SPPL'.'300F' = %d4 and 'SPPL'.'200F' = %d4 and 'SPPL'.'210F' = %d4 and 'SPPL'.'310F' = %d4 and "
      "'SPPL'.'400F' = %d4 and 'SPPL'.'010F' = %d4 and 'SPPL'.'610F' = %d4\n",
      shippedIndex, 2, 60, 3, 30, 1, 1, 0, 0, 0);
  LeagueGoalieStats goalie{};
  goalie.Reset();
  ASSERT_TRUE(reader.Read(shippedIndex, 2005, &goalie, LEAGUE_STATS_GOALIE, 1));
  EXPECT_EQ(goalie.goalieSeconds, 3600);
  EXPECT_EQ(goalie.gamesPlayed, 1);
  EXPECT_EQ(goalie.wins, 1);
  EXPECT_FLOAT_EQ(goalie.GetGoalsAgainstAverage(), 3.0f);
  EXPECT_FLOAT_EQ(goalie.GetSavePercentage(), 0.9f);

  const std::string goalieHistory =
      "set '@'.'XDNI' = %d4 and '@'.'RAEY' = %d4 and '@'.'_NIM' = %d4 and '@'.'__AG' = %d4 and '@'.'__AS' = %d4 and "
      "'@'.'__OS' = %d4";
  Run(OnTable("insert into '@' " + goalieHistory + " and '@'.'___T' = %d4\n", "GSCS").c_str(), shippedId, 44, 120, 5,
      50, 1, 2);
  Run(OnTable("insert into '@' " + goalieHistory + "\n", "GPCS").c_str(), shippedId, 44, 120, 5, 50, 1);
  for (int kind : {0, 1}) {
    LeagueGoalieStats history{};
    history.Reset();
    // The season row stores 2 ties and the playoff row has no such value, so 9 must turn into 2 or
    // 0.
    history.ties = 9;
    ASSERT_TRUE(reader.Read(shippedIndex, 2002, &history, LEAGUE_STATS_GOALIE, kind)) << kind;
    EXPECT_EQ(history.goalieSeconds, 7200);
    EXPECT_EQ(history.goalsAgainst, 5);
    EXPECT_EQ(history.shotsAgainst, 50);
    EXPECT_EQ(history.shutouts, 1);
    EXPECT_EQ(history.ties, kind == 0 ? 2 : 0);
  }
}

TEST_F(LeaguePlayerStatsReading, ACreatedPlayerHasNoHistory) {
  InsertPlay(4000, 1, 7);
  LeaguePlayerStatsReader reader;
  LeaguePlayerStats record{};
  record.Reset();
  record.goals = 3;
  // The link's kind is 1, so no history is read; goals stay while kind, index and year are filled
  // in.
  EXPECT_FALSE(reader.Read(4000, 2001, &record, LEAGUE_STATS_SKATER, 0));
  EXPECT_EQ(record.goals, 3);
  EXPECT_EQ(record.kind, 0);
  EXPECT_EQ(record.playerIndex, 4000);
  EXPECT_EQ(record.year, 2001);
  // Nor does an unknown position or kind read anything.
  InsertLeagueSkater("SSPL", 4000, 0, 7, 20);
  EXPECT_FALSE(reader.Read(4000, 2003, &record, 2, 0));
  EXPECT_FALSE(reader.Read(4000, 2003, &record, LEAGUE_STATS_SKATER, 2));
  EXPECT_EQ(record.gamesPlayed, 0);
}

TEST_F(LeaguePlayerStatsReading, CareerAddsHistoryToTheLeagueYearsUpToTheOneAsked) {
  LeaguePlayerStatsReader reader;
  InsertSkaterHistory("PSCS", 44, 10, 4);
  InsertSkaterHistory("PSCS", 43, 20, 10);
  // Years 0 to 3 stand for 2003 to 2006, with 1, 2, 3 and 100 games. Asking for 2005 must leave
  // out the 100: 30 from history + 1 + 2 + 3 = 36.
  for (int32_t year = 0; year <= 3; ++year)
    InsertLeagueSkater("SSPL", shippedIndex, year, year == 3 ? 100 : year + 1, 10);
  LeaguePlayerStats career{};
  career.Reset();
  career.counterF009 = 4;
  reader.ReadCareer(shippedIndex, 2005, &career, LEAGUE_STATS_SKATER, 0);
  EXPECT_EQ(career.gamesPlayed, 30 + 1 + 2 + 3);
  EXPECT_EQ(career.goals, 14);
  EXPECT_EQ(career.shots, 140 + 3 * 30);
  EXPECT_EQ(career.timeOnIce, 3 * 10 * 60);
  EXPECT_EQ(career.counterF009, 0);
  EXPECT_EQ(career.year, 2005);
  EXPECT_EQ(career.kind, 0);

  // A created player's career is his league years alone.
  InsertPlay(4000, 1, 7);
  InsertLeagueSkater("SSPL", 4000, 0, 5, 10);
  LeaguePlayerStats created{};
  created.Reset();
  reader.ReadCareer(4000, 2005, &created, LEAGUE_STATS_SKATER, 0);
  EXPECT_EQ(created.gamesPlayed, 5);
  // Before 2003 only the history counts.
  LeaguePlayerStats early{};
  early.Reset();
  reader.ReadCareer(shippedIndex, 2002, &early, LEAGUE_STATS_SKATER, 0);
  EXPECT_EQ(early.gamesPlayed, 30);
}

TEST_F(LeaguePlayerStatsReading, GameRowsBySkaterOrGoalie) {
  Run("insert into 'SPGL' set 'SPGL'.'DI_P' = %d4 and 'SPGL'.'DI_G' = %d4 and 'SPGL'.'__1S' = %d4 and "
      "'SPGL'.'__2S' = %d4 and 'SPGL'.'__3S' = %d4 and 'SPGL'.'__4S' = %d4\n",
      5, 9, 1, 2, 3, 4);
  LeaguePlayerGameStatsReader reader;
  LeaguePlayerGameStats stats{};
  reader.Read(5, 9, &stats, LEAGUE_STATS_SKATER);
  EXPECT_EQ(stats.skater[0], 1);
  EXPECT_EQ(stats.skater[1], 2);
  // Skater slots 2 and 3 take '__4S' and '__3S' in that order; the goalie slots follow the column
  // numbers.
  EXPECT_EQ(stats.skater[2], 4);
  EXPECT_EQ(stats.skater[3], 3);
  EXPECT_EQ(stats.goalie[0], 0);
  reader.Read(5, 9, &stats, LEAGUE_STATS_GOALIE);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(stats.goalie[i], i + 1);
  LeaguePlayerGameStats other{};
  reader.Read(5, 9, &other, 3);
  EXPECT_EQ(other.skater[0], 0);
  EXPECT_EQ(other.goalie[0], 0);
  EXPECT_EQ(other.playerIndex, 5);
  EXPECT_EQ(other.gameIndex, 9);
}
