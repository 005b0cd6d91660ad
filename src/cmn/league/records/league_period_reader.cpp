/*
 * Finds the calendar periods that contain a day, one type at a time: SetDay restarts the search,
 * and each NextPeriod resumes after the type it last returned.
 */
#include "cmn/league/records/league_period_reader.h"

#include "tdb/execute.h"
#include "tdb/status.h"

void LeaguePeriodReader::SetDay(uint16_t newDay) {
  day = newDay;
  typeCounter = 0;
}

int32_t LeaguePeriodReader::NextPeriod() {
  while (typeCounter <= LAST_TYPE) {
    ++typeCounter;
    // Past type 22 the counter rests at 23, so further calls return 0 without a query until
    // SetDay.
    if (typeCounter > LAST_TYPE) return 0;
    uint16_t start = 0, end = 0;
    // A type without a row is passed over like one that misses the day.
    if (ReadPeriod(typeCounter, &start, &end) && start <= day && day <= end) return typeCounter;
  }
  return 0;
}

bool LeaguePeriodReader::ReadPeriod(int32_t type, uint16_t* outStart, uint16_t* outEnd) {
  int16_t start = 0, end = 0;
  TdbResult result{};
  TDB_Execute(&result, "select 'KSTL'.'TRTS' into %d2 and 'KSTL'.'_DNE' into %d2 from 'KSTL' where 'KSTL'.'EPYT' = %d1\n",
              &start, &end, int32_t(type & 0xFF));
  if (result.status != TDB_OK || result.rows == 0) return false;
  *outStart = uint16_t(start);
  *outEnd = uint16_t(end);
  return true;
}
