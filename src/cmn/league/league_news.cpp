/*
 * Keeps the league's news in a fixed array, oldest item first, together with a listing of item
 * indexes that Filter and ListAll fill and GetListed reads. Load and Save copy the array from and
 * to a database table, one row per item under its position. If the memory is not there, the object
 * stays usable but empty. The award entry methods at the end build a text line from a number and a
 * name.
 */
#include "cmn/league/league_news.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "cmn/db_/db_file_ops.h"
#include "platform/runtime/print.h"
#include "tdb/cursor.h"
#include "tdb/execute.h"
#include "tdb/status.h"

namespace {

// No row is a success for statements that may find the table empty.
bool fine(int status) { return status == TDB_OK || status == TDB_NO_ROW; }

}  // namespace

LeagueNews::LeagueNews()
    : items(new (std::nothrow) LeagueNewsItem[LEAGUE_NEWS_ITEMS]()),
      indexList(new (std::nothrow) uint16_t[LEAGUE_NEWS_ITEMS]()) {
  // Both arrays exist or neither does, so the other methods need to test only one of them.
  if (!items || !indexList) {
    PRINT_print(PRINT_DATABASE, "LeagueNews - no room for the news; the league keeps none\n");
    delete[] items;
    delete[] indexList;
    items = nullptr;
    indexList = nullptr;
  }
}

LeagueNews::~LeagueNews() {
  delete[] items;
  delete[] indexList;
}

// A full list drops its oldest item to make room at the end. The listing is not touched, so a new
// item appears in it only after the next Filter or ListAll.
void LeagueNews::Add(const LeagueNewsItem& item) {
  if (!items) return;
  if (count == LEAGUE_NEWS_ITEMS) {
    std::memmove(items, items + 1, sizeof(LeagueNewsItem) * (LEAGUE_NEWS_ITEMS - 1));
    items[LEAGUE_NEWS_ITEMS - 1] = item;
  } else {
    items[count++] = item;
  }
}

void LeagueNews::ListAll() {
  listed = 0;
  if (!indexList) return;
  for (int i = 0; i < count; ++i) indexList[listed++] = uint16_t(i);
}

void LeagueNews::Filter(int mode, uint16_t date, uint8_t type, int16_t first, int16_t second) {
  // A mode out of range leaves the earlier listing in place.
  if (mode < LEAGUE_NEWS_ALL || mode > LEAGUE_NEWS_BY_TEAMS || !items) return;
  listed = 0;
  for (int i = 0; i < count; ++i) {
    const LeagueNewsItem& item = items[i];
    const bool match = mode == LEAGUE_NEWS_ALL || (mode == LEAGUE_NEWS_BY_TYPE && item.type == type) ||
                       (mode == LEAGUE_NEWS_BY_DATE && item.date == date) ||
                       (mode == LEAGUE_NEWS_BY_TEAMS && (item.values[0] == first || item.values[1] == second));
    if (match) indexList[listed++] = uint16_t(i);
  }
}

const LeagueNewsItem* LeagueNews::GetListed(int i) const {
  if (i < 0 || i >= listed) return nullptr;
  return &items[indexList[i]];
}

const LeagueNewsItem* LeagueNews::GetItem(int i) const { return i >= 0 && i < count ? &items[i] : nullptr; }

void LeagueNews::Remove(int index) {
  if (index < 0 || index >= count) return;
  std::memmove(items + index, items + index + 1, sizeof(LeagueNewsItem) * size_t(count - index - 1));
  // A listing as long as the list holds the indexes 0 to count - 1 in order, so dropping the last
  // one keeps it right. A shorter one would point at moved items and is replaced by a listing of
  // everything.
  if (listed == count) {
    --count;
    --listed;
  } else {
    --count;
    ListAll();
  }
}

bool LeagueNews::Load() {
  if (!items) return false;
  TdbResult result{};
  // The cursor serves only to learn the number of rows and is closed before the items are read one
  // by one by index.
  const int declared = TDB_Execute(&result, "declare %c cursor for select * from 'SWNL'\n", cursor);
  const int rows = fine(declared) ? std::min<int>(int(result.rows), LEAGUE_NEWS_ITEMS) : 0;
  bool ok = fine(declared) && TDB_CloseCursor(cursor) == TDB_OK;
  // This expects the rows to be numbered from 0 without gaps, as Save writes them. A missing index
  // makes the result false, but the remaining rows are still read and the count stays the same.
  for (int index = 0; index < rows; ++index) {
    LeagueNewsItem& item = items[index];
    item = LeagueNewsItem{};
    int16_t* pa = item.values;
    int8_t type = 0;
    int16_t date = 0;
    const int status = TDB_Execute(
        &result,
        "select 'SWNL'.'EPYT' into %d1 and 'SWNL'.'ETAD' into %d2 and 'SWNL'.'10AP' into %d2 and 'SWNL'.'20AP' into "
        "%d2 and 'SWNL'.'30AP' into %d2 and 'SWNL'.'40AP' into %d2 and 'SWNL'.'50AP' into %d2 and 'SWNL'.'60AP' into "
        "%d2 and 'SWNL'.'70AP' into %d2 and 'SWNL'.'80AP' into %d2 and 'SWNL'.'90AP' into %d2 and 'SWNL'.'01AP' into "
        "%d2 and 'SWNL'.'11AP' into %d2 and 'SWNL'.'21AP' into %d2 and 'SWNL'.'31AP' into %d2 and 'SWNL'.'41AP' into "
        "%d2 from 'SWNL' where 'SWNL'.'XDNI' = %d4\n",
        &type, &date, &pa[0], &pa[1], &pa[2], &pa[3], &pa[4], &pa[5], &pa[6], &pa[7], &pa[8], &pa[9],
        &pa[10], &pa[11], &pa[12], &pa[13], int32_t(index));
    item.type = uint8_t(type);
    // The value is read as signed and turned back here: a date of 40000 held as -25536 is 40000
    // again.
    item.date = uint16_t(date);
    ok = ok && status == TDB_OK;
  }
  count = rows;
  ListAll();
  return ok;
}

bool LeagueNews::Save() {
  if (!items) return false;
  TdbResult result{};
  // Every old row goes, also rows a longer list or another index left.
  bool ok = fine(TDB_Execute(&result, "delete from 'SWNL'\n"));
  // The position in the array becomes the row's index, which keeps the order over a save and load.
  // A failed insert does not stop the others; it only turns the result false.
  for (int index = 0; index < count; ++index) {
    const LeagueNewsItem& item = items[index];
    const int16_t* pa = item.values;
    const int status = TDB_Execute(
        &result,
        "insert into 'SWNL' set 'SWNL'.'XDNI' = %d4 and 'SWNL'.'EPYT' = %d1 and 'SWNL'.'ETAD' = %d2 and 'SWNL'.'10AP' "
        "= %d2 and 'SWNL'.'20AP' = %d2 and 'SWNL'.'30AP' = %d2 and 'SWNL'.'40AP' = %d2 and 'SWNL'.'50AP' = %d2 and "
        "'SWNL'.'60AP' = %d2 and 'SWNL'.'70AP' = %d2 and 'SWNL'.'80AP' = %d2 and 'SWNL'.'90AP' = %d2 and "
        "'SWNL'.'01AP' = %d2 and 'SWNL'.'11AP' = %d2 and 'SWNL'.'21AP' = %d2 and 'SWNL'.'31AP' = %d2 and "
        "'SWNL'.'41AP' = %d2\n",
        int32_t(index), item.type, item.date, pa[0], pa[1], pa[2], pa[3], pa[4], pa[5], pa[6], pa[7], pa[8], pa[9],
        pa[10], pa[11], pa[12], pa[13]);
    ok = ok && status == TDB_OK;
  }
  return ok;
}

// Puts the number in front of what the line holds. On an empty line it must run before SetName: a
// name set first lies behind a leading zero byte, counts as length 0 here and is lost.
void LeagueAwardEntry::SetNumber(int32_t n) {
  char column[16];
  // The number is left-aligned and padded, so 7 becomes "7" and three spaces.
  std::snprintf(column, sizeof column, "%-4d", n);
  // The old line moves right behind the number column, cut to fit.
  const size_t kept = std::min(strnlen(line, sizeof line), sizeof line - 1 - LEAGUE_AWARD_NUMBER);
  std::memmove(line + LEAGUE_AWARD_NUMBER, line, kept);
  line[LEAGUE_AWARD_NUMBER + kept] = 0;
  std::memcpy(line, column, LEAGUE_AWARD_NUMBER);
}

// Replaces everything behind the number column and cuts a long name to LEAGUE_AWARD_NAME
// characters. A null name leaves just the number.
void LeagueAwardEntry::SetName(const char* name) {
  line[LEAGUE_AWARD_NUMBER] = 0;
  if (!name) return;
  const size_t length = strnlen(name, LEAGUE_AWARD_NAME);
  std::memcpy(line + LEAGUE_AWARD_NUMBER, name, length);
  line[LEAGUE_AWARD_NUMBER + length] = 0;
}
