/*
 * Inserts rookies into the league tables and reads them back, so writer and reader check each
 * other's encoding. One insert spreads a record over the shared table TBRL and a rating table
 * chosen by position, and the reader gathers both again from the rookie's index. SetUp empties
 * these three tables, so indexes start at 0 in each test.
 */
#include "cmn/league/records/league_rookie_writer.h"

#include <gtest/gtest.h>

#include <cstring>

#include "cmn/league/records/league_rookie_info_reader.h"
#include "records_fixture.h"

namespace {

class RookieWriting : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    EnterLeague();
    for (const char* table : {"'TBRL'", "'APRL'", "'AGRL'"}) Empty(table);
  }
  static LeaguePlayerRecord Rookie(int8_t position, const char* last) {
    LeaguePlayerRecord r{};
    std::strcpy(r.firstName, "Nils");
    std::strcpy(r.lastName, last);
    r.position = position;
    r.birthYear = 1987;
    r.draftYear = 2005;
    r.height = 75;
    r.weight = 205;
    r.birthPlace = 53;
    r.ratings[0] = 30;  // SPEE of either kind
    r.ratings[2] = 12;  // AGIL of a skater, POTE of a goalie
    return r;
  }
  int32_t Rows(const char* table) {
    int32_t count = 0;
    TdbResult result{};
    TDB_Execute(&result, std::string("select count(*) into %d4 from '") + table + "'\n", &count);
    return count;
  }
};

TEST_F(RookieWriting, RookiesReadBackWithTheirRatingsByKind) {
  struct Case {
    int8_t position;
    const char* ratings;
  };
  // Both kinds share TBRL, so the goalie inserted second is found at index 1.
  int32_t index = 0;
  for (const Case& c : {Case{1, "APRL"}, Case{LEAGUE_POSITION_GOALIE, "AGRL"}}) {
    SCOPED_TRACE(c.ratings);
    // InsertRookie encodes the record in place (birth year 1987 becomes 28, weight 205 becomes
    // 55), so each pass needs a newly built one.
    LeaguePlayerRecord rookie = Rookie(c.position, "Brask");
    ASSERT_TRUE(LeagueRookieWriter().InsertRookie(&rookie));
    // The record keeps the stored forms.
    EXPECT_EQ(rookie.birthYear, 1987 - 1959);
    EXPECT_EQ(rookie.weight, 205 - 150);
    EXPECT_EQ(Rows(c.ratings), 1);

    LeaguePlayerRecord read{};
    ASSERT_TRUE(LeagueRookieInfoReader().ReadRookie(index, &read));
    EXPECT_STREQ(read.lastName, "Brask");
    EXPECT_EQ(read.position, c.position);
    EXPECT_EQ(read.birthYear, 1987);
    EXPECT_EQ(read.draftYear, 2005);
    EXPECT_EQ(read.height, 75);
    EXPECT_EQ(read.weight, 205);
    EXPECT_EQ(read.birthPlace, 53);
    EXPECT_EQ(read.ratings[0], 30);
    EXPECT_EQ(read.ratings[2], 12);
    ++index;
  }
}

TEST_F(RookieWriting, ARookieAfterADeletionTakesAnIndexNoneHolds) {
  for (const char* last : {"A", "B", "C"}) {
    LeaguePlayerRecord rookie = Rookie(1, last);
    LeagueRookieWriter().InsertRookie(&rookie);
  }
  // Rows 0 and 2 remain, so an index taken from the row count would be 2 and clash with C; the new
  // rookie must get 3.
  Run("delete from 'TBRL' where 'TBRL'.'XDNI' = %d4\n", 1);
  LeaguePlayerRecord rookie = Rookie(1, "D");
  ASSERT_TRUE(LeagueRookieWriter().InsertRookie(&rookie));
  LeaguePlayerRecord read{};
  ASSERT_TRUE(LeagueRookieInfoReader().ReadRookie(3, &read));
  EXPECT_STREQ(read.lastName, "D");
  ASSERT_TRUE(LeagueRookieInfoReader().ReadRookie(2, &read));
  EXPECT_STREQ(read.lastName, "C");
  EXPECT_EQ(Rows("TBRL"), 3);
}

}  // namespace
