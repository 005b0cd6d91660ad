#include "cmn/leaguelogic/default_league_day.h"

#include <gtest/gtest.h>

#include "platform/text/date.h"

namespace {

// Read by a static initialiser of this program: the value is there before any code runs.
const uint16_t dayAtStart = g_DefaultLeagueDay;

TEST(DefaultLeagueDay, IsTheEighthOfOctober2003FromTheStart) {
  EXPECT_EQ(dayAtStart, 37900);
  EXPECT_EQ(g_DefaultLeagueDay, DATE_fromymd(nullptr, 2003, 9, 7));
  int year = 0;
  int month = 0;
  int day = 0;
  int dayOfYear = 0;
  DATE_toymd(g_DefaultLeagueDay, &year, &month, &day, &dayOfYear);
  EXPECT_EQ(year, 2003);
  EXPECT_EQ(month, 9);
  EXPECT_EQ(day, 7);
  EXPECT_EQ(dayOfYear, 280);
  EXPECT_EQ(DATE_dayofweek(g_DefaultLeagueDay), 3) << "a Wednesday";
}

}  // namespace
