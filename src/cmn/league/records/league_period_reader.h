#pragma once
// The league calendar's periods (table LTSK, one row per period type 1 to 22
// with its first and last day): which periods contain a day, and the days of
// one period.

#include <cstdint>

#include "cmn/league/records/league_reader_writer.h"

class LeaguePeriodReader : public LeagueReaderWriterMixin {
 public:
  static constexpr int32_t LAST_TYPE = 22;

  // Starts a new search over the periods containing the day.
  void SetDay(uint16_t day);
  // The next period type after the last one returned whose period contains
  // the day (both ends included); 0 when none is left.
  int32_t NextPeriod();
  // The first and last day of a period type; false, outputs untouched, when
  // LTSK has no row of that type.
  bool ReadPeriod(int32_t type, uint16_t* outStart, uint16_t* outEnd);

 private:
  int32_t typeCounter = 0;
  uint16_t day = 0;
};
