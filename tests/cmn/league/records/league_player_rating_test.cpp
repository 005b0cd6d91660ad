/*
 * Checks the calculations on a LeaguePlayerRecord: the overall from weighted ratings, the salary
 * from the overall, the adjusted rating from the modifiers, and the mapping between birth place
 * codes, list indexes and text keys. The position chooses between skater and goalie weights.
 * Salary and adjusted rating start from the overall stored in the record and do not compute it, so
 * it must be set first.
 */
#include "cmn/league/records/league_player_rating.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

LeaguePlayerRecord WithAllRatings(int position, uint8_t value) {
  LeaguePlayerRecord record{};
  record.position = int8_t(position);
  std::memset(record.ratings, value, sizeof record.ratings);
  return record;
}

}  // namespace

TEST(LeaguePlayerRating, OverallFormulas) {
  EXPECT_EQ(LeaguePlayer_ComputeOverall(WithAllRatings(1, 49)), 49);
  EXPECT_EQ(LeaguePlayer_ComputeOverall(WithAllRatings(1, 0)), 0);
  // The two goalie cases show the upper limit: all 27s already give 28, so all 49s would pass 49
  // if the result were not held there.
  EXPECT_EQ(LeaguePlayer_ComputeOverall(WithAllRatings(LEAGUE_POSITION_GOALIE, 27)), 28);
  EXPECT_EQ(LeaguePlayer_ComputeOverall(WithAllRatings(LEAGUE_POSITION_GOALIE, 49)), 49);
  // Ratings outside the formula count for nothing: a skater with only FACE.
  LeaguePlayerRecord face{};
  // Rating ids start at 1, the array at 0.
  face.ratings[SkaterRating::FACE - 1] = 49;
  EXPECT_EQ(LeaguePlayer_ComputeOverall(face), 0);
  // Only SPEE (weight 2.5): 2.5 x 40 x 10/187 + 0.5 = 5.85.
  LeaguePlayerRecord speed{};
  speed.ratings[SkaterRating::SPEE - 1] = 40;
  EXPECT_EQ(LeaguePlayer_ComputeOverall(speed), 5);
}

TEST(LeaguePlayerRating, SalaryCurve) {
  // From 30 to 49 the salary rises evenly: 10,800,000 / 19 is about 568,421 a step, so 31 gives
  // 1,200,000 + 568,421 = 1,768,421.
  const struct {
    int overall;
    int32_t salary;
  } cases[] = {{0, 300000}, {30, 1200000}, {31, 1768421}, {49, 12000000}};
  for (const auto& c : cases) {
    LeaguePlayerRecord record{};
    record.overall = uint8_t(c.overall);
    EXPECT_EQ(LeaguePlayer_ComputeSalary(record), c.salary) << c.overall;
    EXPECT_EQ(LeaguePlayer_GetOverall(record), c.overall);
  }
}

TEST(LeaguePlayerRating, BirthPlaces) {
  LeaguePlayerRecord record{};
  record.birthPlace = 44;
  EXPECT_STREQ(LeaguePlayer_GetBirthPlaceKey(record), "CP_COUNTRY_NEW_YORK");
  record.birthPlace = 53;
  EXPECT_STREQ(LeaguePlayer_GetBirthPlaceKey(record), "CP_COUNTRY_NEW_YORK");
  record.birthPlace = 99;
  EXPECT_STREQ(LeaguePlayer_GetBirthPlaceKey(record), "CP_COUNTRY_ALASKA");
  record.birthPlace = 82;
  EXPECT_STREQ(LeaguePlayer_GetBirthPlaceKey(record), "CP_COUNTRY_BELGIUM");
  // Codes and list indexes are separate numberings: code 99 leads to index 84, while code 84 is at
  // index 16.
  EXPECT_EQ(LeaguePlayer_BirthPlaceIndexByCode(99), 84);
  EXPECT_EQ(LeaguePlayer_BirthPlaceIndexByCode(11), 42);
  EXPECT_EQ(LeaguePlayer_BirthPlaceCodeByIndex(83), 10);
  EXPECT_EQ(LeaguePlayer_BirthPlaceCodeByIndex(16), 84);
  EXPECT_STREQ(LeaguePlayer_BirthPlaceKeyByIndex(82), "-Removed-");
  EXPECT_STREQ(LeaguePlayer_BirthPlaceKeyByIndex(84), "CP_COUNTRY_ALASKA");
  EXPECT_STREQ(LeaguePlayer_BirthPlaceKeyByIndex(-1), "CP_COUNTRY_ALASKA");
}

TEST(LeaguePlayerRating, AdjustedRatingStaysWithinTheScale) {
  // The weighted sum of the modifiers is divided as integers, so 28 / 14 adds 2 for a skater but 8
  // / 13 adds 0 for a goalie; the total is then held within 0..49.
  const struct {
    int position, overall;
    int8_t m1, m2, m3, m4;
    int expected;
  } cases[] = {
      {1, 30, 3, 3, 3, 3, 30},            // no change: (0 + 0 + 0 - 6) / 14 truncates to 0
      {1, 45, 7, 7, 7, 0, 49},            // 45 + 18 held at 49
      {1, 5, 0, 0, 0, 7, 0},              // 5 - 9 held at 0
      {1, 20, 7, 0, 0, 0, 22},            // skater weights: 28 / 14
      {LEAGUE_POSITION_GOALIE, 20, 7, 0, 0, 0, 20},  // goalie weights: 8 / 13
      {1, 0, -128, -128, -128, 127, 0},   // stored bytes outside 0..7
      {1, 49, 127, 127, 127, -128, 49},
  };
  for (const auto& c : cases) {
    LeaguePlayerRecord record{};
    record.position = int8_t(c.position);
    record.overall = uint8_t(c.overall);
    record.modifiers[0] = c.m1;
    record.modifiers[1] = c.m2;
    record.modifiers[2] = c.m3;
    record.modifiers[3] = c.m4;
    EXPECT_EQ(LeaguePlayer_ComputeAdjustedRating(record), c.expected) << c.position << " " << c.overall;
  }
}
