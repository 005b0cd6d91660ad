/*
 * Converts between calendar dates and 16-bit day numbers by arithmetic, without looping over
 * years. DATE_fromymd takes its month offset from DATE_daysbefore; DATE_toymd is the inverse on
 * which the day-of-year, days-in-year and split functions rest. No state is kept, but both
 * directions count leap days with the same y / 4 term, so they must change together.
 */
#include "platform/text/date.h"

#include <algorithm>

namespace {

constexpr int kFirstYear = 1900;
constexpr int kLastYear = 2077;
constexpr int kMonths = 12;
constexpr int kDaysInFourYears = 1461;

constexpr int kMonthDays[2][kMonths] = {
    {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
    {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
};

int leapOf(int yearsSince1900) { return yearsSince1900 % 4 == 0 ? 1 : 0; }

}  // namespace

uint16_t DATE_fromymd(uint16_t* dayNumber, int year, int month, int day) {
  year = std::clamp(year, kFirstYear, kLastYear);
  const int y = year - kFirstYear;
  const int leap = leapOf(y);
  month = std::clamp(month, 0, kMonths - 1);
  // The limit follows the clamped month and the leap flag: day 30 of month 1 in 1901 becomes 27,
  // the 28th of February.
  day = std::clamp(day, 0, kMonthDays[leap][month] - 1);
  // (y div 4) - leap leap days lie before the year: 1900's own leap day is
  // left out, so the count starts at 1 January 1900 for every later year.
  const int number = 365 * y + y / 4 - leap + DATE_daysbefore(month, leap) + day;
  // The year clamp keeps this within 16 bits: the last day of 2077 is 64605 + 44 + 364 = 65013.
  const uint16_t result = static_cast<uint16_t>(number);
  if (dayNumber) *dayNumber = result;
  return result;
}

void DATE_toymd(uint16_t dayNumber, int* year, int* month, int* day, int* dayOfYear) {
  const int n = dayNumber;
  // The estimate can fall one year short at a year's end: day 1460 gives y = 3 and d = 365, which
  // the correction below turns into day 0 of 1904.
  int y = 4 * n / kDaysInFourYears;
  int leap = leapOf(y);
  int d = leap + n - 365 * y - y / 4;
  if (d >= 365 + leap) {
    d -= 365 + leap;
    ++y;
    leap = leapOf(y);
  }
  if (year) *year = kFirstYear + y;
  if (dayOfYear) *dayOfYear = d;
  int m = 0;
  while (m < kMonths && d >= kMonthDays[leap][m]) d -= kMonthDays[leap][m++];
  if (month) *month = m;
  if (day) *day = d;
}

int DATE_dayofweek(uint16_t dayNumber) { return (dayNumber % 7 + 1) % 7; }

int DATE_dayofyear(uint16_t dayNumber) {
  int dayOfYear = 0;
  DATE_toymd(dayNumber, nullptr, nullptr, nullptr, &dayOfYear);
  return dayOfYear;
}

int DATE_daysinyear(uint16_t dayNumber) {
  int year = 0;
  DATE_toymd(dayNumber, &year, nullptr, nullptr, nullptr);
  return year % 4 == 0 ? 366 : 365;
}

int DATE_daysbefore(int count, int leap) {
  const int row = leap > 0 ? 1 : 0;
  int days = 0;
  for (int m = 0; m < std::min(count, kMonths); ++m) days += kMonthDays[row][m];
  return days;
}

void DATE_splitdayno(uint16_t dayNumber, uint16_t* year, uint16_t* month, uint16_t* day) {
  int y = 0;
  int m = 0;
  int d = 0;
  DATE_toymd(dayNumber, &y, &m, &d, nullptr);
  if (year) *year = static_cast<uint16_t>(y);
  if (month) *month = static_cast<uint16_t>(m + 1);
  if (day) *day = static_cast<uint16_t>(d + 1);
}
