/*
 * Checks PlayerRating_PositionAdjustment, which turns four modifiers into a rating change for a
 * skater or goalie. Kind 0 asks for the weighted overall; other kinds follow a single modifier or
 * give 0.
 */
#include "cmn/leaguelogic/player_rating_adjustment.h"

#include <gtest/gtest.h>

namespace {

constexpr int32_t SKATER = 1;
constexpr int32_t GOALIE = 4;

}  // namespace

// The modifiers weigh 5, 6, 2 and 1 for a skater and 4, 5, 3 and 1 for a goalie. Truncation
// matters below zero: -21 / 13 gives -1, not -2.
TEST(PlayerRatingAdjustment, OverallIsTheWeightedMeanTruncatedTowardZero) {
  const struct {
    int32_t position, m1, m2, m3, m4, expected;
  } cases[] = {
      {SKATER, 3, 3, 3, 3, 0},    // -6 / 14
      {SKATER, 7, 7, 7, 0, 18},   // 260 / 14
      {GOALIE, 7, 7, 7, 0, 18},   // 240 / 13
      {SKATER, 0, 0, 0, 7, -9},   // -130 / 14
      {GOALIE, 0, 0, 0, 7, -9},   // -121 / 13
      {SKATER, 7, 0, 0, 0, 2},    // 28 / 14
      {GOALIE, 7, 0, 0, 0, 0},    // 8 / 13
      {SKATER, 0, 7, 0, 0, 4},    // (-45 + 120 - 18) / 14 = 57 / 14
      {GOALIE, 0, 0, 7, 0, -1},   // (-36 - 45 + 60) / 13 = -21 / 13
  };
  for (const auto& c : cases)
    EXPECT_EQ(PlayerRating_PositionAdjustment(c.position, 0, c.m1, c.m2, c.m3, c.m4), c.expected)
        << c.position << ": " << c.m1 << c.m2 << c.m3 << c.m4;
}

// The same kind can follow different modifiers by position: 13 gives -6 for a skater and -4 for a
// goalie.
TEST(PlayerRatingAdjustment, EachKindFollowsItsModifier) {
  // Modifier values 5, 1, 6, 2 give P = 9, -6, 14 and Q = -4.
  const struct {
    int32_t position, kind, expected;
  } cases[] = {
      {SKATER, 1, 9},   {SKATER, 10, 9},  {SKATER, 5, -6}, {SKATER, 14, -6}, {SKATER, 3, 14}, {SKATER, 16, 14},
      {SKATER, 18, -4}, {SKATER, 6, 0},   {SKATER, 17, 0}, {SKATER, 13, -6}, {GOALIE, 1, 9}, {GOALIE, 8, 9},
      {GOALIE, 5, -6},  {GOALIE, 12, -6}, {GOALIE, 3, 14}, {GOALIE, 14, 14}, {GOALIE, 13, -4}, {GOALIE, 18, 0},
      {GOALIE, 6, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PlayerRating_PositionAdjustment(c.position, c.kind, 5, 1, 6, 2), c.expected) << c.position << " " << c.kind;
}

// The range is 0 to 7, so 100 counts as 7 and gives 20, while -128 counts as 0 and gives -9.
TEST(PlayerRatingAdjustment, ModifiersOutsideTheirRangeCountAsTheNearestEnd) {
  EXPECT_EQ(PlayerRating_PositionAdjustment(SKATER, 1, 100, 0, 0, 0), 20);
  EXPECT_EQ(PlayerRating_PositionAdjustment(SKATER, 1, -128, 0, 0, 0), -9);
  EXPECT_EQ(PlayerRating_PositionAdjustment(SKATER, 18, 0, 0, 0, 127), -13);
}
