#pragma once
// The season's transaction log: the newest 64 signings and moves (team, kind,
// player, contract values, date), the oldest dropped when full.

#include <cstdint>

constexpr int32_t LEAGUE_TRANSACTIONS = 64;
// A signing by a general manager.
constexpr int32_t LEAGUE_TRANSACTION_SIGNING = 3;

struct LeagueTransaction {
  int32_t team = 0;
  int32_t kind = 0;
  int32_t player = 0;
  int32_t money = 0;
  int32_t years = 0;
  uint16_t date = 0;
};

void LeagueTransactions_Append(const LeagueTransaction& entry);
int32_t LeagueTransactions_Count();
// Entry n, oldest first; null past the count.
const LeagueTransaction* LeagueTransactions_Get(int32_t n);
void LeagueTransactions_Clear();
