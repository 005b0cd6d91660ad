/*
 * Checks the conversion between calendar dates and 16-bit day numbers, where 1 January 1900 is 0,
 * and the home and away markers chosen by language and side. Fixed dates pin the numbering down,
 * and a walk over the whole 16-bit range then shows that both directions agree and that no date is
 * skipped.
 */
#include "cmn/ai/world/day_numbers.h"

#include <gtest/gtest.h>

#include <cstring>

#include "cmn/ai/world/home_away.h"

namespace {

TEST(DayNumbers, KnownDates) {
  struct Row {
    uint16_t year, month, day, number;
  };
  // The numbering treats 1900 as a leap year: its last day is 365, so 1901 starts at 366. Then 29
  // February 1904 is 366 + 3 * 365 + 59 = 1520.
  const Row rows[] = {{1900, 1, 1, 0},    {1900, 12, 31, 365}, {1901, 1, 1, 366},  {1904, 2, 29, 1520},
                      {1904, 3, 1, 1521}, {1904, 12, 31, 1826}, {1905, 1, 1, 1827}, {2000, 3, 1, 36585}};
  for (const Row& row : rows) {
    EXPECT_EQ(DATE_ToDayNumber(row.year, row.month, row.day), row.number) << row.year << "-" << row.month;
    uint16_t year = 0, month = 0, day = 0;
    DATE_FromDayNumber(row.number, &year, &month, &day);
    EXPECT_EQ(year, row.year) << row.number;
    EXPECT_EQ(month, row.month) << row.number;
    EXPECT_EQ(day, row.day) << row.number;
  }
}

TEST(DayNumbers, EveryDayNumberRoundTrips) {
  // Day 0 stands just before 1 January 1900, so number 0 passes the next-day test like any other.
  uint16_t previousYear = 1900, previousMonth = 1, previousDay = 0;
  // The counter is wider than a day number because a 16-bit one would wrap after 0xFFFF and the
  // loop would not end.
  for (uint32_t n = 0; n <= 0xFFFF; ++n) {
    uint16_t year = 0, month = 0, day = 0;
    DATE_FromDayNumber(static_cast<uint16_t>(n), &year, &month, &day);
    ASSERT_GE(month, 1) << n;
    ASSERT_LE(month, 12) << n;
    ASSERT_GE(day, 1) << n;
    ASSERT_EQ(DATE_ToDayNumber(year, month, day), n) << year << "-" << month << "-" << day;
    // Consecutive numbers are consecutive dates.
    const bool nextDay = year == previousYear && month == previousMonth && day == previousDay + 1;
    const bool nextMonth = year == previousYear && month == previousMonth + 1 && day == 1;
    const bool nextYear = year == previousYear + 1 && month == 1 && day == 1 && previousMonth == 12;
    ASSERT_TRUE(nextDay || nextMonth || nextYear) << n;
    previousYear = year;
    previousMonth = month;
    previousDay = day;
  }
}

TEST(HomeAwayMarker, ByLanguageAndSide) {
  const char* expected[5][2] = {{"(H)", "(A)"}, {"(H)", "(B)"}, {"(H)", "(A)"}, {"(K)", "(V)"}, {"(D)", "(E)"}};
  for (int language = 0; language < 5; ++language)
    for (int side = 0; side < 2; ++side)
      EXPECT_STREQ(TEAMNAMES_Marker(language, side), expected[language][side]) << language << " " << side;
  // An index past either end of the table gives null instead of a marker, so callers must check
  // before using the text.
  EXPECT_EQ(TEAMNAMES_Marker(5, 0), nullptr);
  EXPECT_EQ(TEAMNAMES_Marker(3, 2), nullptr);
  EXPECT_STREQ(GetHomeAwayMarker(0), TEAMNAMES_Marker(LanguageIndex(), 0));
  EXPECT_EQ(GetHomeAwayMarker(-1), nullptr);
}

}  // namespace
