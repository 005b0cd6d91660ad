/*
 * Converts dates to 16-bit day numbers and back, both ways through one table of days before each
 * month.
 */
#include "cmn/ai/world/day_numbers.h"

namespace {

// Days before each month (1 to 12) and the year's length at index 13.
constexpr uint16_t kDaysBefore[2][14] = {
    {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
    {0, 0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366},
};

int IsLeap(int year) { return year % 4 == 0 ? 1 : 0; }

// A month outside 1 to 13 counts as month 1.
uint16_t DaysBefore(int leap, int month) { return kDaysBefore[leap][month >= 1 && month <= 13 ? month : 1]; }

}  // namespace

uint16_t DATE_ToDayNumber(uint16_t year, uint16_t month, uint16_t day) {
  const int leap = IsLeap(year);
  // A year below 1900 counts as an offset, so 4 and 1904 give the same number.
  const int y = year >= 1900 ? year - 1900 : year;
  // y / 4 already includes the current leap year's extra day, so leap takes it out and the table
  // adds it back from March on: 1 January 1904 is 1460 + 1 - 1 + 0 + 1 = 1461.
  return static_cast<uint16_t>(y * 365 + y / 4 - leap + DaysBefore(leap, month) + day);
}

void DATE_FromDayNumber(uint16_t number, uint16_t* year, uint16_t* month, uint16_t* day) {
  const uint32_t y = 4u * number / 1461u;
  uint32_t rest = number - (y * 365u + y / 4u);
  *year = static_cast<uint16_t>(y + 1900);
  const int leap = IsLeap(*year);
  rest += static_cast<uint32_t>(leap);
  int m = 1;
  while (m < 12 && rest > kDaysBefore[leap][m + 1]) ++m;
  *month = static_cast<uint16_t>(m);
  *day = static_cast<uint16_t>(rest - kDaysBefore[leap][m]);
}
