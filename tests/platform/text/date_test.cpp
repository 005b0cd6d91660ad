/*
 * Converts between a 16-bit day number and a calendar date, first on fixed rows that hold the
 * clamps and the ends of the range, then on every day number from 0 to 65013. DATE_fromymd and
 * DATE_toymd count months and days from zero, while DATE_splitdayno counts them from one. The
 * sweep takes std::chrono as its reference.
 */
#include "platform/text/date.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

TEST(Dates, TheRowsOfTheCalendar) {
  struct Case {
    int year, month, day;
    uint16_t number;
  };
  // Years clamp as well: 1850 counts as 1900 and 2100 as 2077. 1 January 1900 comes to -1, which
  // 16 bits hold as 65535.
  const Case cases[] = {
      {2003, 9, 7, 37900},    // 8 October 2003
      {2008, 1, 40, 39505},   // the day clamps to 28: 29 February 2008
      {1850, 0, 0, 65535},    // 1 January 1900, one below day 0
      {2100, 11, 30, 65013},  // 31 December 2077
      {1901, 0, 0, 365},
      {2003, -4, -9, 37620},  // 1 January 2003: negative months and days clamp to 0
  };
  for (const Case& c : cases) {
    uint16_t stored = 0;
    EXPECT_EQ(DATE_fromymd(&stored, c.year, c.month, c.day), c.number) << c.year << "-" << c.month << "-" << c.day;
    EXPECT_EQ(stored, c.number);
  }
  // Weekdays count from Sunday as 0, so 3 is a Wednesday and day 0 a Monday.
  EXPECT_EQ(DATE_dayofweek(37900), 3);
  EXPECT_EQ(DATE_dayofweek(0), 1);
  int year, month, day, dayOfYear;
  DATE_toymd(0, &year, &month, &day, &dayOfYear);
  EXPECT_EQ(year, 1900);
  EXPECT_EQ(month, 0);
  EXPECT_EQ(day, 1) << "this calendar's 2 January 1900";
  DATE_toymd(37900, &year, &month, &day, &dayOfYear);
  EXPECT_EQ(year, 2003);
  EXPECT_EQ(month, 9);
  EXPECT_EQ(day, 7);
  // Counted from zero: 273 days before October and 7 more.
  EXPECT_EQ(dayOfYear, 280);
  DATE_toymd(37900, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(DATE_daysinyear(DATE_fromymd(nullptr, 2000, 6, 1)), 366);
  EXPECT_EQ(DATE_daysinyear(DATE_fromymd(nullptr, 2003, 6, 1)), 365);
  // With a non-zero second argument February has 29 days: 31 + 29 = 60.
  EXPECT_EQ(DATE_daysbefore(2, 1), 60);
  EXPECT_EQ(DATE_daysbefore(20, 5), 366);
  uint16_t y, m, d;
  DATE_splitdayno(37900, &y, &m, &d);
  EXPECT_EQ(y, 2003);
  EXPECT_EQ(m, 10);
  EXPECT_EQ(d, 8);
}

// Every day number from 1 January 1901 to 31 December 2077 against the
// Gregorian calendar of the standard library, counted from 1 January 1900;
// every day number of the range converts to a date and back.
TEST(Dates, EveryDayAgreesWithTheGregorianCalendar) {
  using namespace std::chrono;
  const sys_days origin = sys_days{1900y / January / 1};
  for (int n = 0; n <= 65013; ++n) {
    const auto number = static_cast<uint16_t>(n);
    int year, month, day, dayOfYear;
    DATE_toymd(number, &year, &month, &day, &dayOfYear);
    ASSERT_EQ(DATE_fromymd(nullptr, year, month, day), number) << n;
    // 1 January 1900 is -1 and 1 January 1901 is 365, so this calendar gives 1900 366 days. The
    // Gregorian year has 365, so these numbers get only the round trip.
    if (n < 365) continue;
    const sys_days date = origin + days{n};
    const year_month_day real{date};
    ASSERT_EQ(year, static_cast<int>(real.year())) << n;
    ASSERT_EQ(month + 1, static_cast<int>(static_cast<unsigned>(real.month()))) << n;
    ASSERT_EQ(day + 1, static_cast<int>(static_cast<unsigned>(real.day()))) << n;
    ASSERT_EQ(dayOfYear, (date - sys_days{real.year() / January / 1}).count()) << n;
    ASSERT_EQ(DATE_dayofweek(number), static_cast<int>(weekday{date}.c_encoding())) << n;
    ASSERT_EQ(DATE_daysinyear(number), real.year().is_leap() ? 366 : 365) << n;
    uint16_t splitYear, splitMonth, splitDay;
    DATE_splitdayno(number, &splitYear, &splitMonth, &splitDay);
    ASSERT_EQ(splitYear, year);
    ASSERT_EQ(splitMonth, month + 1);
    ASSERT_EQ(splitDay, day + 1);
  }
}

}  // namespace
