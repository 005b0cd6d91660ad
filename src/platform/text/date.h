#pragma once
// Calendar dates as 16-bit day numbers counted from 1 January 1900, for the
// years 1900 to 2077. Every year divisible by 4 is a leap year, 1900 included;
// from 1901 on that is the Gregorian calendar and day numbers count real days
// (1 January 1901 is day 365), while the days of 1900 come out one lower (its
// 1 January is -1, 65535 in 16 bits). Months run 0..11, days of the month and
// of the year from 0, days of the week from 0 (Sunday).

#include <cstdint>

// The day number of a date: the year clamped to 1900..2077, the month to
// 0..11 and the day to the month's days. Stored in *dayNumber (when given)
// and returned.
uint16_t DATE_fromymd(uint16_t* dayNumber, int year, int month, int day);
// The date of a day number; any output may be null.
void DATE_toymd(uint16_t dayNumber, int* year, int* month, int* day, int* dayOfYear);
// 1 January 1900 (day 0) is a Monday (1).
int DATE_dayofweek(uint16_t dayNumber);
int DATE_dayofyear(uint16_t dayNumber);
// 366 in a year divisible by 4, else 365.
int DATE_daysinyear(uint16_t dayNumber);
// The days of the first count months (at most 12) of a common year (leap 0)
// or a leap year (leap 1 or more).
int DATE_daysbefore(int count, int leap);
// The date of a day number with the month 1..12 and the day 1..31, for
// display; the same calendar as DATE_toymd.
void DATE_splitdayno(uint16_t dayNumber, uint16_t* year, uint16_t* month, uint16_t* day);
