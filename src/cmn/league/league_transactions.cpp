/*
 * Keeps the log in a fixed array, oldest first, with count marking the used part; appending to a
 * full log shifts entries, so a pointer obtained earlier then shows the next newer one.
 */
#include "cmn/league/league_transactions.h"

#include <algorithm>

namespace {

LeagueTransaction entries[LEAGUE_TRANSACTIONS];
int32_t count = 0;

}  // namespace

void LeagueTransactions_Append(const LeagueTransaction& entry) {
  if (count == LEAGUE_TRANSACTIONS) {
    std::move(entries + 1, entries + LEAGUE_TRANSACTIONS, entries);
    --count;
  }
  entries[count++] = entry;
}

int32_t LeagueTransactions_Count() { return count; }

const LeagueTransaction* LeagueTransactions_Get(int32_t n) { return n >= 0 && n < count ? &entries[n] : nullptr; }

void LeagueTransactions_Clear() { count = 0; }
