/*
 * Checks the reading of rookies from the bio table 'TBRL', with ratings from 'APRL' for skaters
 * and 'AGRL' for goalies. ReadRookie fills one record by index and computes its overall.
 * ReadRookiesByPosition fills the reader's own list, which is seen through Count and Records and
 * replaced by the next call. The fixture enters the league, then empties the three tables and
 * inserts its own rows, so the counts are exact.
 */
#include "cmn/league/records/league_rookie_info_reader.h"

#include <cstring>

#include "records_fixture.h"

class LeagueRookies : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    EnterLeague();
    for (const char* table : {"'TBRL'", "'APRL'", "'AGRL'"}) Empty(table);
    // Rookies 0 and 2 skate, rookie 1 is a goalie.
    for (int32_t index = 0; index < 3; ++index) {
      const int32_t position = index == 1 ? LEAGUE_POSITION_GOALIE : 1;
      Run("insert into 'TBRL' set 'TBRL'.'XDNI' = %d4 and 'TBRL'.'EMNF' = %s and 'TBRL'.'EMNL' = %s and "
          "'TBRL'.'RAEY' = %d2 and 'TBRL'.'GIEH' = %d1 and 'TBRL'.'GIEW' = %d2 and 'TBRL'.'_SOP' = %d1 and "
          "'TBRL'.'TATS' = %d2\n",
          index, "Rook", index == 1 ? "Keeper" : "Skater", 44, 20, 50, position, 53);
    }
    // Skater ratings: SPEE 40, everything else 0; a 60 stays 60 (no clean-up).
    for (int32_t index : {0, 2})
      Run("insert into 'APRL' set 'APRL'.'XDNI' = %d4 and 'APRL'.'EEPS' = %d1 and 'APRL'.'OREH' = %d1\n", index, 40, 60);
    Run("insert into 'AGRL' set 'AGRL'.'XDNI' = %d4 and 'AGRL'.'EEPS' = %d1 and 'AGRL'.'ETOP' = %d1\n", 1, 27, 33);
  }
};

TEST_F(LeagueRookies, ReadsOneRookieWithRatingsAndOverall) {
  LeagueRookieInfoReader reader;
  LeaguePlayerRecord record{};
  // The 'TBRL' rows are given no city, so text left from before must be cleared, not kept.
  std::strcpy(record.birthCity, "Nowhere");
  ASSERT_TRUE(reader.ReadRookie(2, &record));
  EXPECT_STREQ(record.lastName, "Skater");
  EXPECT_STREQ(record.birthCity, "");
  EXPECT_EQ(record.playerIndex, 2);
  EXPECT_EQ(record.birthYear, 2003);
  EXPECT_EQ(record.height, 74);
  EXPECT_EQ(record.weight, 200);
  EXPECT_EQ(record.birthPlace, 53);
  EXPECT_EQ(record.Rating(SkaterRating::SPEE), 40);
  EXPECT_EQ(record.Rating(SkaterRating::HERO), 60);
  // (2.5 x 40 + 1.5 x 60) x 10/187 + 0.5 = 10.66
  EXPECT_EQ(record.overall, 10);

  LeaguePlayerRecord goalie{};
  ASSERT_TRUE(reader.ReadRookie(1, &goalie));
  EXPECT_EQ(goalie.Rating(GoalieRating::SPEE), 27);
  EXPECT_EQ(goalie.Rating(GoalieRating::POTE), 33);

  LeaguePlayerRecord missing{};
  EXPECT_FALSE(reader.ReadRookie(7, &missing));
}

TEST_F(LeagueRookies, ListsByPositionAsFreshRookies) {
  LeagueRookieInfoReader reader;
  // The argument is a selector and not a position code: 1 lists the two skaters and 0 the goalie.
  reader.ReadRookiesByPosition(1);
  ASSERT_EQ(reader.Count(), 2);
  for (int i = 0; i < 2; ++i) {
    const LeaguePlayerRecord& r = reader.Records()[i];
    EXPECT_NE(r.position, LEAGUE_POSITION_GOALIE);
    // The list marks its records as rookies with no money or contract, values the inserted rows do
    // not state.
    EXPECT_EQ(r.rookie, 1);
    EXPECT_EQ(r.money, 0);
    EXPECT_EQ(r.contractYears, 0);
    EXPECT_EQ(r.overall, 10);
  }
  reader.ReadRookiesByPosition(0);
  ASSERT_EQ(reader.Count(), 1);
  EXPECT_EQ(reader.Records()[0].playerIndex, 1);
  EXPECT_STREQ(reader.Records()[0].lastName, "Keeper");
  Empty("'TBRL'");
  // Skaters listed earlier must not come back once the table is empty.
  reader.ReadRookiesByPosition(1);
  EXPECT_EQ(reader.Count(), 0);
}
