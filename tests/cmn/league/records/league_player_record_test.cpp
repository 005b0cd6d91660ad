/*
 * Checks the changes made in place to a LeaguePlayerRecord between its stored and its readable
 * form: adding or removing bases, splitting a helmet code into two flags, and bringing ratings
 * into range. Each function works on the record passed in, so the fields it does not own must
 * survive.
 */
#include "cmn/league/records/league_player_record.h"

#include <gtest/gtest.h>

TEST(LeaguePlayerRecord, ConvertsStoredFieldsBothWays) {
  LeaguePlayerRecord record{};
  record.birthYear = 44;
  record.draftYear = 40;
  record.weight = 50;
  record.height = 20;
  record.draftRound = 3;
  // Years gain 1959, the weight 150 and the height 54, while draftRound passes through. The
  // reverse call takes the same bases off: 2003 - 1959 = 44.
  LeaguePlayer_ConvertStoredFields(LEAGUE_PLAYER_FROM_STORED, &record);
  EXPECT_EQ(record.birthYear, 2003);
  EXPECT_EQ(record.draftYear, 1999);
  EXPECT_EQ(record.weight, 200);
  EXPECT_EQ(record.height, 74);
  EXPECT_EQ(record.draftRound, 3);
  LeaguePlayer_ConvertStoredFields(LEAGUE_PLAYER_TO_STORED, &record);
  EXPECT_EQ(record.birthYear, 44);
  EXPECT_EQ(record.draftYear, 40);
  EXPECT_EQ(record.weight, 50);
  EXPECT_EQ(record.height, 20);
}

TEST(LeaguePlayerRecord, HelmetCodes) {
  struct Case {
    int helm;
    int8_t startA, startB, a, b;
  };
  // Codes 0 to 3 overwrite both flags whatever they held, and 5 leaves them alone.
  const Case cases[] = {{1, 0, 1, 1, 0}, {3, 1, 0, 0, 1}, {0, 1, 1, 0, 0}, {2, 1, 0, 0, 0}, {5, 1, 1, 1, 1}};
  for (const Case& c : cases) {
    LeaguePlayerRecord record{};
    record.helmetA = c.startA;
    record.helmetB = c.startB;
    LeaguePlayer_ApplyHelmet(c.helm, &record);
    EXPECT_EQ(record.helmetA, c.a) << c.helm;
    EXPECT_EQ(record.helmetB, c.b) << c.helm;
  }
}

TEST(LeaguePlayerRecord, CleanRatingsDropsTheFlagAndSkaterRatingSeven) {
  LeaguePlayerRecord skater{};
  skater.overall = 73;
  skater.ratings[0] = 73;
  skater.ratings[1] = 49;
  skater.ratings[6] = 30;
  skater.ratings[22] = 50;
  // Values from 50 up lose 50, so 73 becomes 23 and 50 becomes 0, while 49 stays.
  LeaguePlayer_CleanRatings(&skater);
  EXPECT_EQ(skater.overall, 23);
  EXPECT_EQ(skater.ratings[0], 23);
  EXPECT_EQ(skater.ratings[1], 49);
  EXPECT_EQ(skater.ratings[6], 0);
  EXPECT_EQ(skater.ratings[22], 0);

  LeaguePlayerRecord goalie{};
  goalie.position = LEAGUE_POSITION_GOALIE;
  goalie.ratings[6] = 30;
  goalie.ratings[19] = 60;
  goalie.ratings[20] = 60;  // past a goalie's twenty ratings
  LeaguePlayer_CleanRatings(&goalie);
  EXPECT_EQ(goalie.ratings[6], 30);
  EXPECT_EQ(goalie.ratings[19], 10);
  EXPECT_EQ(goalie.ratings[20], 60);
}
