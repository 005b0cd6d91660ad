#pragma once
// Arenas: the arena link tables (AREN outside a league, LARE inside one) map
// a team index to a shipped arena (kind 0, a row of the cached arena table)
// or a created one (kind 1: a CARE row outside a league, its league copy LCAT
// inside one). The reader fills arena records; the writer makes, changes and
// removes created arenas and their links.

#include <cstdint>

#include "cmn/league/records/league_reader_writer.h"

struct LeagueArenaRecord {
  char name[60];
  char city[30];
  int16_t MAXA;
  uint8_t AVGA, ACID, AAID, PHOR, GHOR, CAID;
  uint8_t PUCK, TRIM, BADD, LINE, LOGO, DOOR, AD1_, AD2_, AD3_, LOW_, MED_, HIGH, STEP, ROOF, TRON, TYPE, WALL, RAIL;
  uint8_t source;    // 0 shipped, 1 created
  uint8_t marker;    // 99 for a created arena; the row index for a shipped one
  uint8_t rowIndex;  // low byte of the arena's row index in its table
};

constexpr uint8_t LEAGUE_CREATED_ARENA_MARKER = 99;

struct LeagueArenaLink {
  int32_t tableKind = -1;  // -1 when no row
  int32_t id = -1;
};

LeagueArenaLink LeagueArenaLinks_ReadShipped(int32_t team);
LeagueArenaLink LeagueArenaLinks_ReadLeague(int32_t team);

class LeagueArenaInfoReader : public LeagueReaderWriterMixin {
 public:
  // LARE in a league, AREN otherwise.
  static LeagueArenaLink ReadArenaLink(int32_t team);
  // A team without a link leaves the record unchanged.
  void ReadTeamArena(int32_t team, LeagueArenaRecord* out);
  void ReadTeamArenaShipped(int32_t team, LeagueArenaRecord* out);
  void ReadTeamArenaLeague(int32_t team, LeagueArenaRecord* out);
  // A missing row gives an all-zero record.
  void ReadCreatedArena(int32_t index, LeagueArenaRecord* out);
  void ReadLeagueArena(int32_t index, LeagueArenaRecord* out);
  void ReadShippedArena(int32_t index, LeagueArenaRecord* out);
};

class LeagueArenaWriter : public LeagueReaderWriterMixin {
 public:
  int32_t InsertArenaLink(int32_t team, int32_t tableKind, int32_t id);
  bool WriteTeamArena(int32_t team, const LeagueArenaRecord& arena);
  bool InsertCreatedArena(int32_t team, const LeagueArenaRecord& arena);
  bool InsertLeagueArena(int32_t team, const LeagueArenaRecord& arena);
  // Changes the team's created arena (CARE outside a league, LCAT inside);
  // false, nothing changed, when the team's arena is not a created one.
  bool UpdateArena(int32_t team, const LeagueArenaRecord& arena);
  // Removes the team's created arena row and its link; a shipped arena and
  // its link are left alone. True.
  bool DeleteArena(int32_t team);
};
