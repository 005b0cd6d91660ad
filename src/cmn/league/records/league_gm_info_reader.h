#pragma once
// General managers: one GMDA row each, read one at a time, or all in one of
// the orders the front end lists them by, and written back whole.

#include <cstdint>

#include "cmn/league/records/league_reader_writer.h"

constexpr int LEAGUE_GM_UPGRADES = 10;
constexpr int LEAGUE_GM_NAME = 50;
// The list orders of ReadSorted: first name, last name, then points,
// cups, attendance, profit, salary, revenue and wins (largest first), and 11
// by the sum of the upgrade levels (largest first, ties in row order).
constexpr int LEAGUE_GM_ORDER_BY_UPGRADES = 11;

struct LeagueGMRecord {
  int32_t index;
  char firstName[LEAGUE_GM_NAME];
  char lastName[LEAGUE_GM_NAME];
  int32_t points[6];  // YPTS, EPTS, CUPS, UPTS, PPTS, TPTS
  int32_t conr;
  int32_t reve;
  int32_t expe;
  int32_t prof;
  // Scouting, medical, coaching, marketing, legal, equipment, travel,
  // workout, practice, locker room.
  int32_t upgrades[LEAGUE_GM_UPGRADES];
  int32_t tvsi, tvle, tvam;
  int32_t tpse, tppl;
  int32_t conp;
  int32_t prun;
  int32_t tend;
  int32_t atte;
  uint32_t sala;
  int32_t win;
  int32_t osty;
  int32_t mora;
  int32_t endu;
  int32_t attr;
};

class LeagueGMInfoReader : public LeagueReaderWriterMixin {
 public:
  ~LeagueGMInfoReader() override;
  // The engine status; a missing index leaves the record as it was.
  int ReadGM(int32_t index, LeagueGMRecord* record);
  // Reads every row in the order (1-11; any other: row order).
  void ReadSorted(int order);
  int32_t Count() const { return count; }
  // Copies record n; leaves the output untouched when there is none.
  void GetRecord(int32_t n, LeagueGMRecord* record) const;

 private:
  int32_t count = 0;
  LeagueGMRecord* records = nullptr;
};

class LeagueGMWriter : public LeagueReaderWriterMixin {
 public:
  // Sets every column but INDX in the record's row; whether a row changed.
  bool WriteGM(const LeagueGMRecord& record);
};
