#pragma once
// Player links: where a player's data lives. PLAY (outside a league) maps a
// player index to a table kind (0 shipped, 1 created) and an id in that
// family's tables; LPLA (inside a league) adds the contract, condition and
// modifier values. Bulk work outside a league can fill a process-wide cache of
// the PLAY rows first, so that each lookup costs no statement.

#include <cstdint>

struct LeaguePlayerLink {
  int32_t tableKind = -1;  // -1 when no row
  int32_t id = -1;
  int32_t modifiers[4] = {};
  int32_t morale = 0;  // MORA negated
  int32_t conditionKind = 0;
  int32_t conditionEnd = 0;  // day number
  int32_t money = 0;         // MONE times 10
  int32_t contractYears = 0;
  int32_t rookie = 0;
};
static_assert(sizeof(LeaguePlayerLink) == 12 * sizeof(int32_t));

constexpr int LEAGUE_PLAYER_LINK_CACHE_SIZE = 4096;

// Fills the cache from PLAY; without force, nothing happens while a league is
// active. Rows with an index beyond the cache are not stored.
void LeaguePlayerLinks_Load(bool force);
void LeaguePlayerLinks_Free();
// The number of PLAY rows the cache was filled from; 0 without a cache.
int32_t LeaguePlayerLinks_CachedCount();

// Table kind and id from PLAY (the cache when there is one).
LeaguePlayerLink LeaguePlayerLinks_ReadShipped(int32_t index);
// Every value from LPLA.
LeaguePlayerLink LeaguePlayerLinks_ReadLeague(int32_t index);
// The league link while a league is active, else the shipped one.
LeaguePlayerLink LeaguePlayerLinks_Read(int32_t index);
// The PLAY index of a shipped id, -1 when none. The cache looks only at shipped
// links (table kind 0); the statement without a cache finds any kind.
int32_t LeaguePlayerLinks_FindShippedIndex(int32_t id);
