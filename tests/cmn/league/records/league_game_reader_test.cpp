/*
 * Tests the searches over the HCSL game table, the TSGL statistics of a single game and the
 * practice plan held in ARPL. A search fills the reader with its result, which Count, Games and
 * GetGame then serve, so a new search replaces the list before it. ReadGame and ReadGameStats
 * instead fetch one game into a caller's record.
 */
#include "cmn/league/records/league_game_reader.h"

#include <cstring>
#include <vector>

#include "records_fixture.h"

namespace {

// index, month, day, home, away, state, round
constexpr int32_t GAMES[][7] = {
    {0, 4, 10, 1, 2, 0, 1}, {1, 4, 12, 2, 1, 1, 1}, {2, 4, 12, 3, 4, 0, 1},
    {3, 4, 14, 1, 3, 0, 2}, {4, 4, 12, 5, 6, 2, 1}, {5, 5, 12, 1, 2, 0, 1},
};

}  // namespace

class LeagueGames : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    Empty("'HCSL'");
    Empty("'TSGL'");
    for (const auto& g : GAMES)
      Run("insert into 'HCSL' set 'HCSL'.'XDNI' = %d4 and 'HCSL'.'_NOM' = %d4 and 'HCSL'.'_YAD' = %d4 and "
          "'HCSL'.'EMOH' = %d4 and 'HCSL'.'YAWA' = %d4 and 'HCSL'.'TATS' = %d4 and 'HCSL'.'NUOR' = %d4\n",
          g[0], g[1], g[2], g[3], g[4], g[5], g[6]);
  }

  static std::vector<int32_t> indexes(const LeagueGameReader& reader) {
    std::vector<int32_t> found;
    for (int i = 0; i < reader.Count(); ++i) found.push_back(reader.Games()[i].index);
    return found;
  }
};

TEST_F(LeagueGames, SearchesFindTheirGames) {
  LeagueGameReader reader;
  EXPECT_EQ(reader.CountGames(), 6);
  reader.FindGamesOnDate(12, 4);
  EXPECT_EQ(indexes(reader), (std::vector<int32_t>{1, 2, 4}));
  // Of the three games on that day, game 1 has state 1 and game 4 has state 2; the search keeps
  // state 0, leaving game 2.
  reader.FindUnplayedGamesOnDate(12, 4);
  EXPECT_EQ(indexes(reader), (std::vector<int32_t>{2}));
  // Home and away games of round 1 for team 1, none of round 2.
  reader.FindSeriesGames(1, 1);
  // Game 5 is a month later than the others but still belongs: the search goes by team and round,
  // not by date.
  EXPECT_EQ(indexes(reader), (std::vector<int32_t>{0, 1, 5}));
  reader.ReadAllGames();
  ASSERT_EQ(reader.Count(), 6);
  LeagueGameRecord game;
  ASSERT_TRUE(reader.GetGame(3, &game));
  EXPECT_EQ(game.month, 4);
  EXPECT_EQ(game.day, 14);
  EXPECT_EQ(game.home, 1);
  EXPECT_EQ(game.away, 3);
  EXPECT_EQ(game.round, 2);
  EXPECT_FALSE(reader.GetGame(0, nullptr));
}

TEST_F(LeagueGames, ASearchWithoutResultReportsNoGames) {
  LeagueGameReader reader;
  // Filling the list first proves that the empty search clears it: six games left over would show
  // in Count.
  reader.ReadAllGames();
  reader.FindGamesOnDate(1, 1);
  EXPECT_EQ(reader.Count(), 0);
  LeagueGameRecord game;
  EXPECT_FALSE(reader.GetGame(0, &game));
}

TEST_F(LeagueGames, ReadsOneGameOrLeavesTheRecordAlone) {
  LeagueGameReader reader;
  LeagueGameRecord game;
  ASSERT_TRUE(reader.ReadGame(4, &game));
  EXPECT_EQ(game.index, 4);
  EXPECT_EQ(game.home, 5);
  EXPECT_EQ(game.away, 6);
  EXPECT_EQ(game.state, 2);
  // 77 is a marker: a failed ReadGame must not write to the record.
  game.home = 77;
  EXPECT_FALSE(reader.ReadGame(40, &game));
  EXPECT_EQ(game.home, 77);
}

TEST_F(LeagueGames, GameStatisticsFillTheirPlacesAndFlags) {
  // Each column has its own place: OCSH 4 goes to home.values[0], CPPA 5 to away.values[5], MIPH
  // 12 to home.values[25]. __TO is given 7 to show that the flag comes out as 1, not as the stored
  // number.
  Run("insert into 'TSGL' set 'TSGL'.'XDNI' = %d4 and 'TSGL'.'OCSH' = %d4 and 'TSGL'.'OCSA' = %d4 and "
      "'TSGL'.'THSH' = %d4 and 'TSGL'.'CPPA' = %d4 and 'TSGL'.'MIPH' = %d4 and 'TSGL'.'NEPA' = %d4 and "
      "'TSGL'.'GNEH' = %d4 and '"
      "TSGL'.'__TO' = %d1 and 'TSGL'.'TUOS' = %d1\n",
      3, 4, 3, 31, 5, 12, 6, 1, 7, 0);
  LeagueGameStatsReader reader;
  LeagueGameStats stats;
  ASSERT_TRUE(reader.ReadGameStats(3, &stats));
  EXPECT_EQ(stats.game, 3);
  EXPECT_EQ(stats.overtime, 1);  // any non-zero OT__
  EXPECT_EQ(stats.shootout, 0);
  EXPECT_EQ(stats.home.values[0], 4);
  EXPECT_EQ(stats.away.values[0], 3);
  EXPECT_EQ(stats.home.values[9], 31);
  EXPECT_EQ(stats.away.values[5], 5);
  EXPECT_EQ(stats.home.values[25], 12);
  EXPECT_EQ(stats.away.values[24], 6);
  EXPECT_EQ(stats.home.values[8], 1);
  EXPECT_EQ(stats.home.values[1] + stats.home.values[23], 0);
  // Unlike ReadGame, a failed ReadGameStats clears the record, so the 3 and 4 read above are gone.
  EXPECT_FALSE(reader.ReadGameStats(4, &stats));
  EXPECT_EQ(stats.game + stats.home.values[0], 0);
}

TEST_F(LeagueGames, ThePracticePlanIsReadAsBytesPastItsRestDays) {
  Empty("'ARPL'");
  uint8_t plan[366] = {};
  // Zero bytes inside the plan would end a text read early; the marks at 200 and at the last byte,
  // 365, show that the read goes by length.
  plan[0] = 1;
  plan[200] = 3;  // after a run of rest days
  plan[365] = 2;
  uint8_t back[366];
  EXPECT_FALSE(League_ReadPracticePlan(back, sizeof back));
  EXPECT_EQ(back[0], 0) << "no row: every day a rest day";
  Run("insert into 'ARPL' set 'ARPL'.'CARP' = %b\n", TdbBytes{plan, sizeof plan});
  ASSERT_TRUE(League_ReadPracticePlan(back, sizeof back));
  EXPECT_EQ(std::memcmp(back, plan, sizeof plan), 0);
}

TEST_F(LeagueGames, ThePracticePlanIsReadAsText) {
  Empty("'ARPL'");
  Run("insert into 'ARPL' set 'ARPL'.'CARP' = %s\n", "small medium long");
  char plan[64] = "unchanged";
  EXPECT_TRUE(League_ReadPracticeSetting(plan, sizeof plan));
  EXPECT_STREQ(plan, "small medium long");
}
