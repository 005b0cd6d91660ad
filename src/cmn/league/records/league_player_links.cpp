/*
 * Answers which table family and id a player index stands for, from PLAY outside a league and from
 * LPLA inside one. LeaguePlayerLinks_Load copies PLAY into an array indexed by player index, and
 * the shipped lookups use it while it exists, falling back to a select otherwise. League links are
 * read from the table on each call. Changes to PLAY do not reach the cache until the next load.
 */
#include "cmn/league/records/league_player_links.h"

#include "cmn/db_/db_file_ops.h"
#include "cmn/db_/db_manager.h"
#include "cmn/league/records/league_reader_writer.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "platform/runtime/print.h"
#include "tdb/execute.h"
#include "tdb/status.h"

namespace {

struct CachedLink {
  int32_t id;
  int32_t tableKind;
};

CachedLink* cache = nullptr;
int32_t cachedCount = 0;

bool inRange(int32_t index) { return index >= 0 && index < LEAGUE_PLAYER_LINK_CACHE_SIZE; }

}  // namespace

void LeaguePlayerLinks_Load(bool force) {
  // Inside a league an unforced call returns here and keeps whatever cache there is.
  if (!force && League_IsActive()) return;
  dbManager::Acquire();
  TdbCursorHandle handle;
  int32_t index = 0, id = 0, kind = 0;
  TdbResult result{};
  const int status = TDB_Execute(&result,
                                 "declare %c fastcursor for select 'YALP'.'XDNI' into %d4 and 'YALP'.'__DI' into %d4 and "
                                 "'YALP'.'ELBT' into %d4 from 'YALP' order by 'YALP'.'XDNI' asc\n",
                                 &handle, &index, &id, &kind);
  const int32_t rows = status == TDB_OK ? result.rows : 0;
  // The old cache goes even when the query failed or found no rows, after which lookups read the
  // table directly.
  LeaguePlayerLinks_Free();
  if (rows > 0) {
    cache = static_cast<CachedLink*>(
        NSMEM_allocsrc(int32_t(sizeof(CachedLink) * LEAGUE_PLAYER_LINK_CACHE_SIZE), "leaguereaderwritermixin", __LINE__, 0));
    if (!cache) PRINT_print(PRINT_DATABASE, "LeaguePlayerLinks_Load - no room for the link cache\n");
  }
  if (cache) {
    // Indexes without a PLAY row keep -1 for both values, so gaps read as no player.
    for (int i = 0; i < LEAGUE_PLAYER_LINK_CACHE_SIZE; ++i) cache[i] = CachedLink{-1, -1};
    cachedCount = rows;
    for (int32_t row = 0; row < rows; ++row) {
      if (TDB_Execute(&result, "fetch from %c\n", &handle) != TDB_OK) break;
      // The fetch writes into the locals bound at the declare. Rows whose index does not fit the
      // array are skipped.
      if (inRange(index)) cache[index] = CachedLink{id, kind};
    }
  }
  TDB_CloseCursor(&handle);
  dbManager::Release();
}

void LeaguePlayerLinks_Free() {
  if (cache) MEM_free(cache);
  cache = nullptr;
  cachedCount = 0;
}

int32_t LeaguePlayerLinks_CachedCount() { return cachedCount; }

LeaguePlayerLink LeaguePlayerLinks_ReadShipped(int32_t index) {
  LeaguePlayerLink link;
  if (cache) {
    // While a cache exists, an index outside it gets the default link and the table is not asked.
    if (inRange(index)) {
      link.id = cache[index].id;
      link.tableKind = cache[index].tableKind;
    }
    return link;
  }
  TdbResult result{};
  TDB_Execute(&result, "select 'YALP'.'__DI' into %d4 and 'YALP'.'ELBT' into %d4 from 'YALP' where 'YALP'.'XDNI' = %d4\n",
              &link.id, &link.tableKind, index);
  return link;
}

LeaguePlayerLink LeaguePlayerLinks_ReadLeague(int32_t index) {
  LeaguePlayerLink link;
  TdbResult result{};
  const int status = TDB_Execute(
      &result,
      "select 'ALPL'.'__DI' into %d4 and 'ALPL'.'ELBT' into %d4 and 'ALPL'.'1DOM' into %d4 and 'ALPL'.'2DOM' into %d4 "
      "and 'ALPL'.'3DOM' into %d4 and 'ALPL'.'4DOM' into %d4 and 'ALPL'.'AROM' into %d4 and 'ALPL'.'PYTI' into %d4 "
      "and 'ALPL'.'NELI' into %d4 and 'ALPL'.'ENOM' into %d4 and 'ALPL'.'KOOR' into %d4 and 'ALPL'.'RAEY' into %d4 "
      "from 'ALPL' where 'ALPL'.'XDNI' = %d4\n",
      &link.id, &link.tableKind, &link.modifiers[0], &link.modifiers[1], &link.modifiers[2], &link.modifiers[3],
      &link.morale, &link.conditionKind, &link.conditionEnd, &link.money, &link.rookie, &link.contractYears, index);
  // Undoes the stored form: morale is kept negated and money divided by 10, so a stored 75,000
  // becomes 750,000 and a stored morale of -3 becomes 3.
  if (status == TDB_OK) {
    link.morale = -link.morale;
    link.money *= 10;
  }
  return link;
}

LeaguePlayerLink LeaguePlayerLinks_Read(int32_t index) {
  return League_IsActive() ? LeaguePlayerLinks_ReadLeague(index) : LeaguePlayerLinks_ReadShipped(index);
}

int32_t LeaguePlayerLinks_FindShippedIndex(int32_t id) {
  if (cache) {
    // The lowest matching index wins. Testing the table kind keeps out created players with the
    // same id, and empty entries when the id is -1.
    for (int32_t index = 0; index < LEAGUE_PLAYER_LINK_CACHE_SIZE; ++index)
      if (cache[index].id == id && cache[index].tableKind == 0) return index;
    return -1;
  }
  int32_t index = -1;
  TdbResult result{};
  TDB_Execute(&result, "select 'YALP'.'XDNI' into %d4 from 'YALP' where 'YALP'.'__DI' = %d4\n", &index, id);
  return index;
}
